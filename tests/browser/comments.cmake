# The comments page and its ticket header on a real main page, against the stand-in
# over TLS and its socket server, under the test X server.
tavo_test(tst_commentspage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentspage.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The priority drop-down of the comments page's ticket header.
tavo_test(tst_prioritydropdown SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prioritydropdown.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
