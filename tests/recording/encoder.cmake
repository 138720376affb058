# The video encoder on real FFmpeg output, read back with ffprobe.
tavo_test(tst_screenshotencoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotencoder.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120
          ENV QT_QPA_PLATFORM=offscreen)
target_include_directories(tst_screenshotencoder PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# With the private desktop's sound server (440 Hz source "sine"), and once without one.
tavo_test(tst_encodersound STANDALONE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_encodersound.cpp
          LIBS tavo_all LABELS "recording;sound" TIMEOUT 120 ENV QT_QPA_PLATFORM=offscreen)
target_include_directories(tst_encodersound PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME tst_encodersound_noserver
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_encodersound_noserver.home
                 $<TARGET_FILE:tst_encodersound> noSoundServerGivesVideoOnly)
set_tests_properties(tst_encodersound_noserver PROPERTIES TIMEOUT 60 LABELS recording
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PULSE_SERVER=unix:/nonexistent/tavo-pulse")

# CPU of a sound recording beside ffmpeg's; run by hand (scripts/bench-sound.sh).
add_executable(bench_soundcpu ${CMAKE_CURRENT_LIST_DIR}/bench_soundcpu.cpp)
target_link_libraries(bench_soundcpu PRIVATE tavo_all)

# The libraries open at the first recording; run again with a folder that lacks them.
tavo_test(tst_ffmpegloader STANDALONE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ffmpegloader.cpp
          LIBS tavo_all LABELS recording TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
target_include_directories(tst_ffmpegloader PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME tst_ffmpegloader_missing
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_ffmpegloader_missing.home
                 $<TARGET_FILE:tst_ffmpegloader> withoutTheLibraries)
set_tests_properties(tst_ffmpegloader_missing PROPERTIES TIMEOUT 60 LABELS recording
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVO_TEST_FFMPEG_DIR=/nonexistent/tavo-ffmpeg")

# Threads handing data only through std primitives; clean under ThreadSanitizer.
tavo_test(tst_encoderthreads SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_encoderthreads.cpp
          LIBS tavo_all PkgConfig::FFMPEG LABELS recording TIMEOUT 120
          ENV QT_QPA_PLATFORM=offscreen)
target_include_directories(tst_encoderthreads PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Grabbed pictures copied into the recorder's own buffers.
tavo_test(tst_grabbedframepool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_grabbedframepool.cpp
          LIBS tavo_all LABELS recording TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
