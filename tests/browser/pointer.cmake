# The real pointer, on a private X server so that no other test moves it.
tavo_test(tst_ticketpointer DESKTOP 1920x1080 SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketpointer.cpp ${CMAKE_CURRENT_LIST_DIR}/browserviews.cpp
          ${CMAKE_CURRENT_LIST_DIR}/browserviews.h
  LIBS tavo_browser LABELS browser
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus" TIMEOUT 120)
