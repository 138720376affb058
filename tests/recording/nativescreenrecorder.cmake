# The region recorder on a private X server, its files read back with ffprobe.
tavo_test(tst_nativescreenrecorder SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nativescreenrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 300 XVFB 1280x720)
target_include_directories(tst_nativescreenrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The same under a scale factor: the grab and the file are in device pixels.
tavo_test(tst_nativescreenrecorderhidpi
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nativescreenrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 300 XVFB 1280x720
          ENV QT_SCALE_FACTOR=1.5)
target_include_directories(tst_nativescreenrecorderhidpi PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Pictures waiting for a slow encoder hold no buffer of x11grab's.
tavo_test(tst_recordergrabbuffers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordergrabbuffers.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720)
target_include_directories(tst_recordergrabbuffers PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Every capture method against a clock drawn on the screen (the Wayland one through the
# fake capture plug-in).
tavo_test(tst_recordertimecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordertimecode.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 300 XVFB 1280x720)
target_include_directories(tst_recordertimecode PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(tst_recordertimecode PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_recordertimecode fakepipewire)
# A flash and a beep once a second, the beep into a sink of the test's own whose monitor
# is the microphone: they stay together in the file.
tavo_test(tst_flashbeep SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_flashbeep.cpp
          ${CMAKE_CURRENT_LIST_DIR}/flashbeep.h
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 300 XVFB 1280x720)
target_include_directories(tst_flashbeep PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The recorder beside the ffmpeg command line (run by hand, see the file).
add_executable(bench_screenrecorder ${CMAKE_CURRENT_LIST_DIR}/bench_screenrecorder.cpp
               ${CMAKE_CURRENT_LIST_DIR}/flashbeep.h)
target_link_libraries(bench_screenrecorder PRIVATE tavo_testsupport Qt5::Test tavo_all)
target_include_directories(bench_screenrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# 60 fps asked of one core: frames dropped, memory flat, the stop prompt.
tavo_test(tst_recorderslowmachine SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recorderslowmachine.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1920x1080)
target_include_directories(tst_recorderslowmachine PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Real-time recordings that count frames against the clock: one at a time, so two of them
# do not starve each other on a machine of few cores.
set_tests_properties(tst_nativescreenrecorder tst_nativescreenrecorderhidpi tst_flashbeep
                     tst_recordertimecode tst_recordergrabbuffers
                     PROPERTIES RESOURCE_LOCK realtime_recording)
