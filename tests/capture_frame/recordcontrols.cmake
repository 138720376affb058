# The recording toolbar, with the test run's sound server and without one.
tavo_test(tst_recordcontrols STANDALONE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordcontrols.cpp
          LIBS tavo_capture_frame LABELS capture TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
add_test(NAME tst_recordcontrols_nosound
  COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_recordcontrols_nosound.home
          $<TARGET_FILE:tst_recordcontrols>)
set_tests_properties(tst_recordcontrols_nosound PROPERTIES TIMEOUT 60 LABELS capture
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVO_NO_SOUND_SERVER=1;PULSE_SERVER=unix:/nonexistent/pulse/native")
# It asks the sound server's sine source for its formats.
set_tests_properties(tst_recordcontrols PROPERTIES RESOURCE_LOCK sine_source)
