# The frame size fields and lock, typed into offscreen.
tavo_test(tst_framesizelocker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framesizelocker.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
