# Socket frame parser.
tavo_fuzz_target(socket
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_fuzz.cpp
                         ${CMAKE_SOURCE_DIR}/src/api/socketframe.cpp
                 LIBS Qt5::Core CORPUS_MAIN SOCKET_FUZZ_CORPUS_MAIN)
