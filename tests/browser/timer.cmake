# Timer routing of the main page: a real page on the test X server, its engine on a
# clock moved by hand, sending to the stand-in's tracking ledger; a fake xdg-open.
tavo_test(tst_mainformtimer SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainformtimer.cpp
          LIBS tavo_browser tavo_mainwindow tavo_outboxtestkit LABELS "browser;x11"
          TIMEOUT 240 ENV QT_QPA_PLATFORM=xcb)
