# The continuous recorder on a private X server, its saved files read back with ffprobe.
tavo_test(tst_continuosrecorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_continuosrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720)
target_include_directories(tst_continuosrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The continuous recorder over time, runs of one program: memory once the buffer is full
# (its length follows the encoder's speed, a minute or more on a slow machine), twenty
# saves, and twenty saves that each leave a picture behind, which the saves' bound catches.
add_executable(tst_continuousmemory ${CMAKE_CURRENT_LIST_DIR}/tst_continuousmemory.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/noisescreen.h)
target_link_libraries(tst_continuousmemory PRIVATE tavo_testsupport Qt5::Test tavo_all
                                           PkgConfig::FFMPEG)
set(_saves savesLeaveNoThreadsOrMemoryBehind)
set(_leaks "${_saves}:a grab kept each save" "${_saves}:a heap copy kept each save")
foreach(_run IN ITEMS "tst_continuousmemory;memoryStopsGrowingOnceTheBufferIsFull"
                      "tst_continuoussaves;${_saves}:nothing kept"
                      "tst_continuoussavesleaks;${_leaks}")
  list(GET _run 0 _name)
  list(REMOVE_AT _run 0)
  add_test(NAME ${_name}
           COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/${_name}.home
                   ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 1280x720
                   $<TARGET_FILE:tst_continuousmemory> ${_run})
  set_tests_properties(${_name} PROPERTIES TIMEOUT 300 LABELS "recording")
endforeach()
set_tests_properties(tst_continuousmemory PROPERTIES RESOURCE_LOCK realtime_recording)
# The continuous recorder beside the ffmpeg command line (run by hand, see the file).
add_executable(bench_continuousrecorder ${CMAKE_CURRENT_LIST_DIR}/bench_continuousrecorder.cpp)
target_link_libraries(bench_continuousrecorder PRIVATE tavo_testsupport Qt5::Test tavo_all)
target_include_directories(bench_continuousrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
