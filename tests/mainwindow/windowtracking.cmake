# The window's icons and title around tracked time, on the test X server, signed in
# against the stand-in.
tavo_test(tst_windowtracking SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowtracking.cpp
          LIBS tavo_all tavo_outboxtestkit LABELS "mainwindow;display" TIMEOUT 120
          ENV QT_QPA_PLATFORM=xcb)
target_include_directories(tst_windowtracking PRIVATE ${CMAKE_SOURCE_DIR}/tests/browser)
