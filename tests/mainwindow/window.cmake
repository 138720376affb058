# The real program on the X server of scripts/test.sh, driven with xdotool.
tavo_test(tst_signinwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signinwindow.cpp
          LIBS tavo_app LABELS display TIMEOUT 120)
add_dependencies(tst_signinwindow tavo)
set_tests_properties(tst_signinwindow PROPERTIES RUN_SERIAL TRUE)
