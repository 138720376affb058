tavo_test(tst_globalhotkey SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_globalhotkey.cpp
  LIBS tavo_settings LABELS settings
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The hotkeys against the test X server with real input from xdotool; alone, since the
# hook reads every input of the server.
tavo_test(tst_globalhotkey_x11 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_globalhotkey_x11.cpp
  LIBS tavo_settings LABELS "settings;x11input" TIMEOUT 60
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
set_tests_properties(tst_globalhotkey_x11 PROPERTIES RUN_SERIAL TRUE)
