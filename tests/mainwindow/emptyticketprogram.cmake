# The real program on the comments page of a ticket without comments, opened after a long
# ticket scrolled to its end, from its row and by its number: the header at the list's top,
# the reply box under it, the same screen as when it is opened first.
tavo_test(tst_emptyticketprogram DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_emptyticketprogram.cpp
          LIBS tavo_app LABELS display TIMEOUT 240)
add_dependencies(tst_emptyticketprogram tavo)
