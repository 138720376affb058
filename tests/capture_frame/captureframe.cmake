# The capture overlay's selection arithmetic and file names, without a display.
tavo_test(tst_selectiongeometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selectiongeometry.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
# The capture overlay on its own X server: the hotkey, the grab, selection, keys and closing,
# with pointer and keys from xdotool read by the real input hook.
tavo_test(tst_captureframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureframe.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h
          LIBS tavo_all LABELS "capture;x11input" TIMEOUT 120 XVFB 1920x1080)
# The overlay at a device pixel ratio of 1.5, and two screens through the screen list seam.
tavo_test(tst_captureframehidpi SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureframehidpi.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h
          LIBS tavo_all LABELS capture TIMEOUT 60 XVFB 1920x1080 ENV QT_SCALE_FACTOR=1.5)
# The overlay's opening time against a minimal full-screen window (run by hand, see the file).
add_executable(bench_captureframe ${CMAKE_CURRENT_LIST_DIR}/bench_captureframe.cpp)
target_link_libraries(bench_captureframe PRIVATE tavo_all X11::xcb)
# Save and copy of a capture at a device pixel ratio of 1.5: the file's and the
# clipboard's pixels, the names and the error message; as root also a full disk on a
# small tmpfs.
tavo_test(tst_capturesave SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturesave.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h ${CMAKE_CURRENT_LIST_DIR}/smalldisk.h
          LIBS tavo_all LABELS capture TIMEOUT 180 XVFB 1920x1080 ENV QT_SCALE_FACTOR=1.5)
# Both drag with xdotool under tight time windows: they run one after the other.
set_tests_properties(tst_captureframe tst_capturesave PROPERTIES RESOURCE_LOCK capture_drags)
# The controls around the selection: menus, corner controls, the work area from a fake
# "xprop", tool button states and colours, the open-gallery target.
tavo_test(tst_capturecontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capturecontrols.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h
          LIBS tavo_all LABELS capture TIMEOUT 420 XVFB 1920x1080)
# Where the recording menu goes over several screens and what a work-area answer means,
# without a display.
tavo_test(tst_overlayplacement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlayplacement.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
# Share against the stand-in service, the recent-capture strip and restoring from it.
tavo_test(tst_captureshare SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captureshare.cpp
          ${CMAKE_CURRENT_LIST_DIR}/captureframetestkit.h
          LIBS tavo_all LABELS capture TIMEOUT 120 XVFB 1920x1080)
