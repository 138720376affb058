# The project column and the ticket list drawn offscreen at the base font.
set(_views ${CMAKE_CURRENT_LIST_DIR}/browserviews.cpp ${CMAKE_CURRENT_LIST_DIR}/browserviews.h)
foreach(_t tst_ticketdelegate tst_projectlist)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp)
    tavo_test(${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp ${_views}
              LIBS tavo_browser tavo_mainwindow LABELS browser ENV QT_QPA_PLATFORM=offscreen TIMEOUT 120)
  endif()
endforeach()
# Not a test: a measurement to run by hand (see the top of the file).
add_executable(ticketlist_bench ${CMAKE_CURRENT_LIST_DIR}/ticketlist_bench.cpp ${_views})
target_link_libraries(ticketlist_bench PRIVATE tavo_browser Qt5::Test)
