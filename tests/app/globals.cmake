tavo_test(tst_globals SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_globals.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
