# The hotkey field on the test X server with real clicks and keys from xdotool; alone,
# since the input hook reads every input of the server.
tavo_test(tst_keysequenceeditfocused SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keysequenceeditfocused.cpp
  LIBS tavo_widgets LABELS "widgets;x11input" TIMEOUT 60
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
set_tests_properties(tst_keysequenceeditfocused PROPERTIES RUN_SERIAL TRUE)
