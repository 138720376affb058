# The tag management panel and its dialogs, driven by real pointer clicks on a
# private X server.
tavo_test(tst_managecategories
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_managecategories.cpp
  LIBS tavo_editors LABELS editors TIMEOUT 240 XVFB 1280x1024)
