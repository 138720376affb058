# Recording from the overlay on its own X server: the video hotkey, Esc through the input
# hook, the written file, and the error messages (as root also a full and a read-only disk
# on a small tmpfs).
tavo_test(tst_capturerecording SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturerecording.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h ${CMAKE_CURRENT_LIST_DIR}/smalldisk.h
          LIBS tavo_all LABELS "capture;recording;x11input" TIMEOUT 180 XVFB 1280x720)
