# The attachment chip of the editors: its bar, its preview from pictures served by the
# stand-in over http on loopback, and its upload, on a private X server.
tavo_test(tst_attachwidget
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_attachwidget.cpp
          ${CMAKE_SOURCE_DIR}/tests/editors/editortestkit.cpp
          ${CMAKE_SOURCE_DIR}/tests/editors/editortestkit.h
  LIBS tavo_comments LABELS comments TIMEOUT 90 XVFB 1280x800)
target_include_directories(tst_attachwidget PRIVATE ${CMAKE_SOURCE_DIR}/tests/editors)
