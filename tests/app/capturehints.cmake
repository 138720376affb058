tavo_test(tst_capturehints SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturehints.cpp
  LIBS tavo_app LABELS app
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
