# The JPEG segment walker, the EXIF rewrite built on it and the TIFF header reader.
tavo_fuzz_target(jpegexif SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpegexif_fuzz.cpp LIBS tavo_app
                 CORPUS_MAIN JPEGEXIF_FUZZ_CORPUS_MAIN TIMEOUT 120)
