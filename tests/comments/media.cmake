# The media widgets of comments against real clips served by the stand-in over http on
# loopback, on a private X server.
set(_comment_media_kit ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.h
                       ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
                       ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.h)
tavo_test(tst_commentaudiolabel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentaudiolabel.cpp ${_comment_media_kit}
  LIBS tavo_comments LABELS comments TIMEOUT 90 XVFB 1280x800)
target_include_directories(tst_commentaudiolabel PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
tavo_test(tst_commentvideolabel SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentvideolabel.cpp ${_comment_media_kit}
  LIBS tavo_comments LABELS comments TIMEOUT 120 XVFB 1280x800)
target_include_directories(tst_commentvideolabel PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
tavo_test(tst_commentimagewidgets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentimagewidgets.cpp ${_comment_media_kit}
  LIBS tavo_comments LABELS comments TIMEOUT 90 XVFB 1280x800)
target_include_directories(tst_commentimagewidgets PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
