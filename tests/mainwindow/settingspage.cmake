# The settings page of the main window in the test process: opening and leaving it,
# saving and pushing, sign-out and update checks.
tavo_test(tst_windowsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowsettings.cpp
          LIBS tavo_all LABELS "mainwindow;display" TIMEOUT 120 XVFB 1280x1024
          ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The log report's status on the settings page at several device pixel ratios and screen
# sizes; every row runs the test program again on an X server of its own size.
tavo_test(tst_logstatusfit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logstatusfit.cpp
          LIBS tavo_all LABELS "mainwindow;display" TIMEOUT 600)
# A sign-out while a comment's attachments upload, in the main window of the test process.
tavo_test(tst_signoutupload SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signoutupload.cpp
          LIBS tavo_all LABELS "mainwindow;display" TIMEOUT 120 XVFB 1280x1024
          ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
