# The real program against a slow service whose comment list moves while its pages are
# out: a reply placed under an early comment, and every comment shows once in the list
# copied from the window.
tavo_test(tst_movingcommentsprogram DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_movingcommentsprogram.cpp
          LIBS tavo_app LABELS display TIMEOUT 240)
add_dependencies(tst_movingcommentsprogram tavo)
