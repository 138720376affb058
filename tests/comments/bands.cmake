# Tall comment rows painted in bands, long texts laid out off the GUI thread, and the
# row pictures kept within their bytes, in a real list on a private X server.
tavo_test(tst_commentbands
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentbands.cpp ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.h ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
  LIBS tavo_comments LABELS comments TIMEOUT 300 XVFB 1280x1024)
target_include_directories(tst_commentbands PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
