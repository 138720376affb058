# The capture session with our own capture plug-in (tests/support/fakes).
tavo_test(tst_waylandcapture SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_waylandcapture.cpp
          LIBS tavo_all LABELS app ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_waylandcapture PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_waylandcapture fakepipewire)
