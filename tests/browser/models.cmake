# The ticket list model over pages of the stand-in service.
tavo_test(tst_ticketsmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketsmodel.cpp
          LIBS tavo_browser LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
