# The real program losing its X server (a private Xvfb per run) at the sign-in window, on
# the main page, while tracking and amid a screenshot or a sign-out.
tavo_test(tst_lostxserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lostxserver.cpp
          LIBS tavo_app LABELS display TIMEOUT 900
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus
              QTEST_FUNCTION_TIMEOUT=900000)
add_dependencies(tst_lostxserver tavo)
