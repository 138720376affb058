tavo_test(tst_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_options.cpp
  LIBS tavo_settings LABELS settings
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
