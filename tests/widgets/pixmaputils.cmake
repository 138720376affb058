set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
tavo_test(tst_pixmaputils_cache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_cache.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 120)
tavo_test(tst_pixmaputils_pixels
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_pixels.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_pixmaputils_badinput
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_badinput.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
# The application's own ratio at 2: needs the X server the test run starts.
tavo_test(tst_pixmaputils_ratio
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmaputils_ratio.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 TIMEOUT 60)

# Benchmark program, run by hand; not registered with ctest.
add_executable(pixmapcache_bench ${CMAKE_CURRENT_LIST_DIR}/pixmapcache_bench.cpp)
target_link_libraries(pixmapcache_bench PRIVATE tavo_widgets)
