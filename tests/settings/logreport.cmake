# The log viewer and the log report in the test process on its own X server, against
# the stand-in service; the received archives are read with unzip.
tavo_test(tst_logreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logreport.cpp
  LIBS tavo_all LABELS settings TIMEOUT 120 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
