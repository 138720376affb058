# The screenshot consent page of the real main window on the test X server.
tavo_test(tst_screenshotconsent SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotconsent.cpp
          LIBS tavo_mainwindow tavo_browser LABELS "mainwindow;x11" TIMEOUT 120
          ENV QT_QPA_PLATFORM=xcb)
