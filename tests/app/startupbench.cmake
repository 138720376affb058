# The plain widget window that scripts/bench_startup.sh times beside the client.
add_executable(bench_minimalwindow ${CMAKE_CURRENT_LIST_DIR}/bench_minimalwindow.cpp)
target_link_libraries(bench_minimalwindow PRIVATE Qt5::Widgets)
set_target_properties(bench_minimalwindow PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
