# The PNG, JPEG and MP4 walks of the capture file stamp.
tavo_fuzz_target(filemetadata SOURCES ${CMAKE_CURRENT_LIST_DIR}/filemetadata_fuzz.cpp
                 LIBS tavo_capture_frame CORPUS_MAIN FILEMETADATA_FUZZ_CORPUS_MAIN TIMEOUT 120
                 ENV QT_QPA_PLATFORM=offscreen)
