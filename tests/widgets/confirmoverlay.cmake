# The yes-or-no overlay over a real parent window.
tavo_test(tst_categorydialogconfirm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_categorydialogconfirm.cpp
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)
