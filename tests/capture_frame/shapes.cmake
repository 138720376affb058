# The painted shapes: geometry, hit tests, marks, pixelation and text editing,
# painted into images offscreen.
tavo_test(tst_shapegeometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shapegeometry.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_pixelator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixelator.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_paintedtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_paintedtext.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
