# The recording dot in the record button.
tavo_test(tst_recindicator SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recindicator.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
