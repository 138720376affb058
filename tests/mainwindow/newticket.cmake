# The real program in the demo world creates a ticket from the form on its ticket list.
tavo_test(tst_newticket DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_newticket.cpp
          LIBS tavo_app LABELS display TIMEOUT 180
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_newticket tavo)
