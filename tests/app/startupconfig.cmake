# Runs the real program with a "config.ini"; needs the X server of scripts/test.sh.
tavo_test(tst_startupconfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startupconfig.cpp
          LIBS tavo_app LABELS display TIMEOUT 60)
add_dependencies(tst_startupconfig tavo)
