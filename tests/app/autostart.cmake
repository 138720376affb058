add_executable(autostartprobe ${CMAKE_CURRENT_LIST_DIR}/autostartprobe.cpp)
target_link_libraries(autostartprobe PRIVATE tavo_app)
tavo_test(tst_autostart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_autostart.cpp
  LIBS tavo_app LABELS app)
target_compile_definitions(tst_autostart PRIVATE
  AUTOSTART_PROBE="$<TARGET_FILE:autostartprobe>")
add_dependencies(tst_autostart autostartprobe)
