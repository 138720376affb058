# The real pointer on the test run's X server: it reads all X input, so nothing else
# runs beside it.
tavo_test(tst_ticketpointer SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketpointer.cpp ${CMAKE_CURRENT_LIST_DIR}/browserviews.cpp
          ${CMAKE_CURRENT_LIST_DIR}/browserviews.h
  LIBS tavo_browser LABELS browser
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus" TIMEOUT 120)
set_tests_properties(tst_ticketpointer PROPERTIES RUN_SERIAL TRUE)
