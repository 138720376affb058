# The continuous recorder on a private X server, its saved files read back with ffprobe.
tavo_test(tst_continuosrecorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_continuosrecorder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120 XVFB 1280x720)
target_include_directories(tst_continuosrecorder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
