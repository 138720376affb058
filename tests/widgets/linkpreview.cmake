# The shared-link popup: real keys typed with xdotool on a private X server, the fake
# xdg-open as the desktop's opener.
tavo_test(tst_linkpreview SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkpreview.cpp
          ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp
  LIBS tavo_widgets LABELS "widgets;x11input" TIMEOUT 60 XVFB 800x600
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
