set(_media ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h)
# Real playback through the sound server of the test run.
tavo_test(tst_mediaplayer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mediaplayer.cpp ${_media}
  LIBS tavo_gallery LABELS gallery ENV QT_QPA_PLATFORM=offscreen TIMEOUT 240)
