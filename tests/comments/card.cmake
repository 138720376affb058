# The comment card slices, relative times and read marks, and the text selection,
# drawn into pictures on a private X server.
tavo_test(tst_commentcard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentcard.cpp ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.h ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
  LIBS tavo_comments LABELS comments TIMEOUT 60 XVFB 640x480)
target_include_directories(tst_commentcard PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
# The boxes of pictures and videos in comment rows.
tavo_test(tst_commentmediasize SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentmediasize.cpp
  LIBS tavo_comments LABELS comments ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)
# Selecting and copying text across the rows of the comment list.
tavo_test(tst_commentsview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentsview.cpp ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.h ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
  LIBS tavo_comments LABELS comments TIMEOUT 60 XVFB 1280x800)
target_include_directories(tst_commentsview PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
# The row painter measuring and painting comment rows in a real list, with voice rows
# playing Ogg Opus served by the stand-in.
tavo_test(tst_commentitemdelegate SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentitemdelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediatestkit.h ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
  LIBS tavo_comments LABELS comments TIMEOUT 90 XVFB 1280x800)
target_include_directories(tst_commentitemdelegate PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
