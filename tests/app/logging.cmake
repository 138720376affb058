# A small program that sets up the log in a fresh process and logs as told.
add_executable(logging_probe ${CMAKE_CURRENT_LIST_DIR}/logging_probe.cpp)
target_link_libraries(logging_probe PRIVATE tavo_app)

tavo_test(logging_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logging_test.cpp TIMEOUT 120)
target_compile_definitions(logging_test PRIVATE
  LOGGING_PROBE="$<TARGET_FILE:logging_probe>")
add_dependencies(logging_test logging_probe tavo)
