# The real program in the demo world: the gallery and a shared capture.
tavo_test(tst_demoroad DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_demoroad.cpp
          LIBS tavo_app LABELS display TIMEOUT 300)
add_dependencies(tst_demoroad tavo)
