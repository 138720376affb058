# Runs the real program; needs the X server of scripts/test.sh.
tavo_test(tst_mainprocess SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainprocess.cpp
          LIBS tavo_app LABELS display TIMEOUT 120)
add_dependencies(tst_mainprocess tavo)
# Measures start-up times: run it alone, not beside other tests.
set_tests_properties(tst_mainprocess PROPERTIES RUN_SERIAL TRUE)

tavo_test(tst_startupdecisions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startupdecisions.cpp
          LIBS tavo_app TIMEOUT 30)
