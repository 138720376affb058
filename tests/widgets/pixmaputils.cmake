set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
tavo_test(tst_pixmaputils_cache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_cache.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 120)
tavo_test(tst_pixmaputils_pixels
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_pixels.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
