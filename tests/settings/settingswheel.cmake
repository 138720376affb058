# The mouse wheel over the settings page, turned with xdotool on a private X server;
# the settings pushes go to the stand-in service.
tavo_test(tst_settingswheel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingswheel.cpp
  LIBS tavo_all LABELS "settings;x11input" TIMEOUT 90 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
