# Ends as the main process does, after making its temporary folder or not.
add_executable(mainend_probe ${CMAKE_CURRENT_LIST_DIR}/mainend_probe.cpp)
target_link_libraries(mainend_probe PRIVATE tavo_app)

tavo_test(tst_mainend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainend.cpp TIMEOUT 60)
target_compile_definitions(tst_mainend PRIVATE MAINEND_PROBE="$<TARGET_FILE:mainend_probe>")
add_dependencies(tst_mainend mainend_probe)
