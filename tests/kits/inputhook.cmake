# Runs with real input from xdotool on a private X server, so no other test's input
# reaches the hook.
tavo_test(tst_inputhook DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputhook.cpp
          LIBS tavo_inputhook TIMEOUT 60)
set_tests_properties(tst_inputhook PROPERTIES LABELS x11input)
