tavo_test(tst_globalhotkey SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_globalhotkey.cpp
  LIBS tavo_settings LABELS settings
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The hotkeys with real input from xdotool on a private X server, since the hook reads
# every input of the server.
tavo_test(tst_globalhotkey_x11 DESKTOP 1920x1080 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_globalhotkey_x11.cpp
  LIBS tavo_settings LABELS "settings;x11input" TIMEOUT 60
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
