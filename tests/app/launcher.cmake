tavo_test(launcher_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_test.cpp LIBS tavo_app TIMEOUT 60)
add_dependencies(launcher_test tavo)
