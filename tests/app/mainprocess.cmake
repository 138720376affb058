# Runs the real program; needs the X server of scripts/test.sh.
tavo_test(tst_mainprocess SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainprocess.cpp
          LIBS tavo_app LABELS display TIMEOUT 120)
add_dependencies(tst_mainprocess tavo)
