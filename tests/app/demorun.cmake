# `scripts/run.sh --demo` with the built client on the X server of scripts/test.sh,
# driven with xdotool (so alone on the display).
add_test(NAME demorun_test
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/demorun_test.home
                 bash ${CMAKE_CURRENT_LIST_DIR}/demorun_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(demorun_test PROPERTIES RUN_SERIAL TRUE TIMEOUT 120 LABELS display)

# The start of `scripts/run.sh --demo` alone, many times side by side (no display).
add_test(NAME demostart_test
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demostart_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(demostart_test PROPERTIES TIMEOUT 120)
