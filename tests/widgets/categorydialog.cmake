# The tag name-and-weight overlay over a real parent window.
tavo_test(tst_categorydialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_categorydialog.cpp
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)
