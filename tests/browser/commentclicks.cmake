# Real pointer clicks (xdotool) on the comment rows of a real main page, against the
# stand-in over TLS, on a private X server.
tavo_test(tst_commentclicks SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentclicks.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
