# Stand-in for the Wayland input helper, copied by the test into its application folder.
add_executable(fake_waylandlogger ${CMAKE_SOURCE_DIR}/tests/support/fakes/waylandlogger.cpp)
target_link_libraries(fake_waylandlogger PRIVATE Qt5::Core)
tavo_test(tst_waylandhelper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_waylandhelper.cpp
  LIBS tavo_app LABELS app TIMEOUT 60
  ENV QT_QPA_PLATFORM=offscreen XDG_SESSION_TYPE=wayland)
target_compile_definitions(tst_waylandhelper PRIVATE
  FAKE_WAYLANDLOGGER="$<TARGET_FILE:fake_waylandlogger>")
add_dependencies(tst_waylandhelper fake_waylandlogger)
