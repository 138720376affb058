# Comment rows: the row model over a real comments collection, links, bad bodies.
tavo_test(tst_commentsmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentsmodel.cpp
  LIBS tavo_comments ENV QT_QPA_PLATFORM=offscreen)
# Rebuild time of 1,000 comments shaped like the demo's, links included. Run by hand.
add_executable(bench_commentrows ${CMAKE_CURRENT_LIST_DIR}/bench_commentrows.cpp)
target_link_libraries(bench_commentrows PRIVATE tavo_comments)
# The comment list of 1,000 comments: measuring and first paint, then scrolled frames. Run by hand.
add_executable(bench_commentlist ${CMAKE_CURRENT_LIST_DIR}/bench_commentlist.cpp)
target_link_libraries(bench_commentlist PRIVATE tavo_comments)
# Comments read anew (edited, deleted) while the list shows them or is still making rows.
tavo_test(tst_commentedits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentedits.cpp
  LIBS tavo_comments ENV QT_QPA_PLATFORM=offscreen)
