# Reply parsers of the service client: error bodies, user and app-init replies,
# the settings array of the service, reply header values.
set(_replies_fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/replies_fuzz.cpp)

if(TAVO_FUZZERS)
  add_executable(fuzz_replies ${_replies_fuzz_sources})
  target_compile_options(fuzz_replies PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(fuzz_replies PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_replies PRIVATE tavo_api tavo_settings)
endif()

add_executable(fuzz_replies_corpus ${_replies_fuzz_sources})
target_compile_definitions(fuzz_replies_corpus PRIVATE REPLIES_FUZZ_CORPUS_MAIN)
target_link_libraries(fuzz_replies_corpus PRIVATE tavo_api tavo_settings)
add_test(NAME fuzz_replies_corpus
         COMMAND fuzz_replies_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/replies)
set_tests_properties(fuzz_replies_corpus PROPERTIES TIMEOUT 120 LABELS fuzz
                     ENVIRONMENT QT_QPA_PLATFORM=offscreen)
