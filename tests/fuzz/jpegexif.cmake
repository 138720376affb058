# The JPEG segment walker, the EXIF rewrite built on it and the TIFF header reader.
set(_jpegexif_fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/jpegexif_fuzz.cpp)

if(TAVO_FUZZERS)
  add_executable(fuzz_jpegexif ${_jpegexif_fuzz_sources})
  target_compile_options(fuzz_jpegexif PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(fuzz_jpegexif PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_jpegexif PRIVATE tavo_app)
endif()

add_executable(fuzz_jpegexif_corpus ${_jpegexif_fuzz_sources})
target_compile_definitions(fuzz_jpegexif_corpus PRIVATE JPEGEXIF_FUZZ_CORPUS_MAIN)
target_link_libraries(fuzz_jpegexif_corpus PRIVATE tavo_app)
add_test(NAME fuzz_jpegexif_corpus
         COMMAND fuzz_jpegexif_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus/jpegexif)
set_tests_properties(fuzz_jpegexif_corpus PROPERTIES TIMEOUT 120 LABELS fuzz)
