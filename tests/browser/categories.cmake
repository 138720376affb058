# The tag management page of a real main page: real clicks and keys on a private X
# server, the stand-in over TLS answering the tag requests.
tavo_test(tst_managecategoriespage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_managecategoriespage.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 180 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
