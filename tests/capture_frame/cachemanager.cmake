# The recent-capture cache against the stand-in service and a real cache database.
tavo_test(tst_cachemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cachemanager.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 90
          ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
