# Runs against the test X server with real input from xdotool; alone, so no other
# test's input reaches the hook.
tavo_test(tst_inputhook SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputhook.cpp
          LIBS tavo_inputhook TIMEOUT 60)
set_tests_properties(tst_inputhook PROPERTIES RUN_SERIAL TRUE LABELS x11input)
