tavo_test(tst_delayedpixmap
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_delayedpixmap.cpp
  LIBS tavo_gallery LABELS gallery ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)
