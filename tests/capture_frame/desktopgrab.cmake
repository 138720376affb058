# The root window read through shared memory and over the socket, against Qt's own grab.
tavo_test(tst_desktopgrab SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktopgrab.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 XVFB 1280x800)
