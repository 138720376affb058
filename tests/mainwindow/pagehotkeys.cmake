# The real program on a ticket's comments page: a key that fires a global hotkey through
# the input hook does not also act on the page; other Alt+digit keys set the priority.
tavo_test(tst_pagehotkeys DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagehotkeys.cpp
          LIBS tavo_app LABELS display TIMEOUT 300)
add_dependencies(tst_pagehotkeys tavo)
