# The consent page and the timer through the real main window on the test X server,
# signed in against the stand-in.
tavo_test(tst_screenshotconsent SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotconsent.cpp
          LIBS tavo_all tavo_outboxtestkit LABELS "mainwindow;display" TIMEOUT 120
          ENV QT_QPA_PLATFORM=xcb)
target_include_directories(tst_screenshotconsent PRIVATE ${CMAKE_SOURCE_DIR}/tests/browser)
