set(_kit ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.cpp
         ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.h)
set(_media ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.cpp
           ${CMAKE_SOURCE_DIR}/tests/gallery/mediafiles.h)
tavo_test(tst_trimslider
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trimslider.cpp ${_kit}
  LIBS tavo_recording LABELS recording ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
target_include_directories(tst_trimslider PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)

# Records from the sound server of the test run (its default source is a 440 Hz sine).
tavo_test(tst_voicemessage STANDALONE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voicemessage.cpp ${_media}
  LIBS tavo_recording LABELS recording ENV QT_QPA_PLATFORM=offscreen TIMEOUT 120)
target_include_directories(tst_voicemessage PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
target_compile_definitions(tst_voicemessage PRIVATE TAVO_FFMPEG_LINK="${TAVO_FFMPEG_LINK}")
add_dependencies(tst_voicemessage tavo_ffmpeg_link)
# The same program without a sound server: nothing is recorded and nothing breaks.
add_test(NAME tst_voicemessage_nosound
  COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_voicemessage_nosound.home
          $<TARGET_FILE:tst_voicemessage> noSoundServer)
set_tests_properties(tst_voicemessage_nosound PROPERTIES TIMEOUT 60 LABELS recording
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVO_NO_SOUND_SERVER=1;PULSE_SERVER=unix:/nonexistent/pulse/native")

# Both record from the sound server's one sine source; a second reader changes when the
# source's blocks arrive.
set_tests_properties(tst_encodersound tst_voicemessage PROPERTIES RESOURCE_LOCK sine_source)

# Trims real videos with the ffmpeg beside the executable and fails with small fakes. Its
# encodes take minutes beside other tests; the time-out only bounds a hang.
tavo_test(tst_transcoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transcoder.cpp ${_media}
  LIBS tavo_recording LABELS recording ENV QT_QPA_PLATFORM=offscreen TIMEOUT 300)
target_include_directories(tst_transcoder PRIVATE ${CMAKE_SOURCE_DIR}/tests/gallery)
target_compile_definitions(tst_transcoder PRIVATE TAVO_FFMPEG_LINK="${TAVO_FFMPEG_LINK}")
add_dependencies(tst_transcoder tavo_ffmpeg_link)

# Which hidden ".part" files of a recordings folder a start removes.
tavo_test(tst_leftoverparts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_leftoverparts.cpp
  LIBS tavo_recording LABELS recording TIMEOUT 30)
