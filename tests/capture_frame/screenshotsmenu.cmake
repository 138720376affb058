# The drawing toolbar on its own X server, with letters from xdotool read by the real
# input hook.
tavo_test(tst_screenshotsmenu SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotsmenu.cpp
          LIBS tavo_capture_frame LABELS "capture;x11input" TIMEOUT 90 XVFB 640x480)
