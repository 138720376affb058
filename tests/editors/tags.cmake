# The tag chip and the tag completer on a private X server, driven by xdotool.
set(_tag_kit ${CMAKE_CURRENT_LIST_DIR}/tagtestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/tagtestkit.h)
tavo_test(tst_taglabel SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_taglabel.cpp ${_tag_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 60 XVFB 1280x800)
tavo_test(tst_tagcompleter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagcompleter.cpp ${_tag_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 120 XVFB 1280x800)
