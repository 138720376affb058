# The drawer: tools, selection, undo and the editing gestures, driven offscreen.
tavo_test(tst_drawer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_drawer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/drawertestkit.h
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
# Long random editing sessions: undoing everything and redoing it again.
tavo_test(tst_drawerrandom SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_drawerrandom.cpp
          ${CMAKE_CURRENT_LIST_DIR}/drawertestkit.h
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
# The drawer on its own X server, with keys from xdotool read by the real input hook.
tavo_test(tst_drawerhook SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_drawerhook.cpp
          ${CMAKE_CURRENT_LIST_DIR}/drawertestkit.h
          LIBS tavo_capture_frame LABELS "capture;x11input" TIMEOUT 90 XVFB 640x480)
tavo_test(tst_drawergestures SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_drawergestures.cpp
          ${CMAKE_CURRENT_LIST_DIR}/drawertestkit.h
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
