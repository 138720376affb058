# Stored-value unpacking: a libFuzzer target (with TAVO_FUZZERS, built by clang)
# and the same entry run over the committed corpus as an ordinary test.
set(_packing_fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/packing_fuzz.cpp)

if(TAVO_FUZZERS)
  add_executable(fuzz_packing ${_packing_fuzz_sources})
  target_compile_options(fuzz_packing PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(fuzz_packing PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_packing PRIVATE tavo_app)
endif()

add_executable(fuzz_packing_corpus ${_packing_fuzz_sources})
target_compile_definitions(fuzz_packing_corpus PRIVATE PACKING_FUZZ_CORPUS_MAIN)
target_link_libraries(fuzz_packing_corpus PRIVATE tavo_app)
add_test(NAME fuzz_packing_corpus
         COMMAND fuzz_packing_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/packing)
set_tests_properties(fuzz_packing_corpus PROPERTIES TIMEOUT 60 LABELS fuzz)
