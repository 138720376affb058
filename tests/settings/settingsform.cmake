# The settings window in the test process on its own X server.
tavo_test(tst_settingsform SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsform.cpp
  LIBS tavo_all LABELS settings TIMEOUT 60 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The hotkey rows with the real input hook and xdotool on a private X server.
tavo_test(tst_settingsform_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsform_x11.cpp
  LIBS tavo_all LABELS "settings;x11input" TIMEOUT 60 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
