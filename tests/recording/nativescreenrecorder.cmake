# The region recorder on a private X server, its files read back with ffprobe.
tavo_test(tst_nativescreenrecorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nativescreenrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720)
target_include_directories(tst_nativescreenrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The same under a scale factor: the grab and the file are in device pixels.
tavo_test(tst_nativescreenrecorderhidpi
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_nativescreenrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720
          ENV QT_SCALE_FACTOR=1.5)
target_include_directories(tst_nativescreenrecorderhidpi PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# Every capture method against a clock drawn on the screen (the Wayland one through the
# fake capture plug-in).
tavo_test(tst_recordertimecode SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordertimecode.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720)
target_include_directories(tst_recordertimecode PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(tst_recordertimecode PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_recordertimecode fakepipewire)
