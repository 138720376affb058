# The time manager on a fake clock with the real outbox table.
tavo_test(tst_timemanager SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanager.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
# The time manager in a Wayland session with the fake capture plug-in; in a folder of
# its own, since it installs the plug-in beside itself.
tavo_test(tst_timemanagerwayland SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanagerwayland.cpp
          LIBS tavo_outboxtestkit LABELS tracking
          ENV QT_QPA_PLATFORM=offscreen XDG_SESSION_TYPE=wayland)
set_target_properties(tst_timemanagerwayland PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/timemanagerwayland)
target_compile_definitions(tst_timemanagerwayland PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_timemanagerwayland fakepipewire)
# The time manager sending through the real requests to the stand-in's ledger; its
# screenshots are of the test X server.
tavo_test(tst_timemanagerservice SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanagerservice.cpp
          LIBS tavo_outboxtestkit LABELS "tracking;x11" TIMEOUT 240 ENV QT_QPA_PLATFORM=xcb)
# Microseconds per tick on a fake clock; run by hand, not by ctest.
add_executable(bench_timemanager ${CMAKE_CURRENT_LIST_DIR}/bench_timemanager.cpp)
target_link_libraries(bench_timemanager PRIVATE tavo_outboxtestkit)
