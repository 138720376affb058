# The fake capture plug-in: tests copy it to lib/ beside themselves when they want it.
add_library(fakepipewire MODULE ${CMAKE_SOURCE_DIR}/tests/support/fakes/fakepipewire.cpp)
set_target_properties(fakepipewire PROPERTIES AUTOMOC ON OUTPUT_NAME tavopipewire
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fakepipewire)
target_include_directories(fakepipewire PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fakepipewire PRIVATE Qt5::Gui)

# Captures on a private 3840x1080 X server showing a known pattern.
add_executable(tst_screenshotcapture ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotcapture.cpp)
target_link_libraries(tst_screenshotcapture PRIVATE tavo_testsupport Qt5::Test tavo_all)
add_test(NAME tst_screenshotcapture
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_screenshotcapture.home
                 ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 3840x1080
                 $<TARGET_FILE:tst_screenshotcapture>)
set_tests_properties(tst_screenshotcapture PROPERTIES TIMEOUT 120 LABELS "tracking;x11")

# The Wayland path: a worker thread and the fake plug-in, found or missing.
tavo_test(tst_screenshotwayland SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotwayland.cpp
          LIBS tavo_all LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_screenshotwayland PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_screenshotwayland fakepipewire)

# Cost of one capture beside scrot's; run by hand, not by ctest.
add_executable(bench_screenshot ${CMAKE_CURRENT_LIST_DIR}/bench_screenshot.cpp)
target_link_libraries(bench_screenshot PRIVATE tavo_testsupport Qt5::Test tavo_all)
