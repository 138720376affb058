# The new-ticket form on the ticket list of a real main page.
tavo_test(tst_ticketcreatorpage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketcreatorpage.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 180
          XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
