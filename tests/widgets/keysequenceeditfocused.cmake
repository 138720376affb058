# The hotkey field with real clicks and keys from xdotool, on a private X server since
# the input hook reads every input of the server.
tavo_test(tst_keysequenceeditfocused DESKTOP 1920x1080 SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keysequenceeditfocused.cpp
  LIBS tavo_widgets LABELS "widgets;x11input" TIMEOUT 60
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
