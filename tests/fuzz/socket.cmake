# Socket frame parser: a libFuzzer target (with TAVO_FUZZERS, built by clang) and
# the same entry run over the committed corpus as an ordinary test.
set(_socket_fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/socket_fuzz.cpp
    ${CMAKE_SOURCE_DIR}/src/api/socketframe.cpp)

if(TAVO_FUZZERS)
  add_executable(fuzz_socket ${_socket_fuzz_sources})
  target_include_directories(fuzz_socket PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(fuzz_socket PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(fuzz_socket PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_socket PRIVATE Qt5::Core)
endif()

add_executable(fuzz_socket_corpus ${_socket_fuzz_sources})
target_include_directories(fuzz_socket_corpus PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(fuzz_socket_corpus PRIVATE SOCKET_FUZZ_CORPUS_MAIN)
target_link_libraries(fuzz_socket_corpus PRIVATE Qt5::Core)
add_test(NAME fuzz_socket_corpus
         COMMAND fuzz_socket_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/socket)
set_tests_properties(fuzz_socket_corpus PROPERTIES TIMEOUT 60 LABELS fuzz)
