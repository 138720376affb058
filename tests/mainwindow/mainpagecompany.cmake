# The real program in the demo world: the requests of a sign-in and its socket,
# company switches and the queries they send, Double-Esc on the ticket page.
tavo_test(tst_mainpagecompany DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainpagecompany.cpp
          LIBS tavo_app LABELS display TIMEOUT 420)
add_dependencies(tst_mainpagecompany tavo)
