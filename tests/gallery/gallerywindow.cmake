# The gallery window: its lists without widgets, the video thumbnails and the window against
# the stand-in service.
tavo_test(tst_galleryentries
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_galleryentries.cpp
  LIBS tavo_gallery LABELS gallery TIMEOUT 30)
tavo_test(tst_videoframeextractor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_videoframeextractor.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h
  LIBS tavo_gallery LABELS gallery TIMEOUT 60)
tavo_test(tst_screenshotsvideoform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotsvideoform.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h
  LIBS tavo_gallery LABELS gallery TIMEOUT 120
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# Not a test: prints the GUI thread's longest stall while 40 video thumbnails are made.
add_executable(bench_galleryframes ${CMAKE_CURRENT_LIST_DIR}/bench_galleryframes.cpp
               ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h)
target_link_libraries(bench_galleryframes PRIVATE tavo_testsupport Qt5::Test tavo_all)
tavo_test(tst_gallerydrag
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gallerydrag.cpp
  LIBS tavo_gallery LABELS "gallery;display" TIMEOUT 90 XVFB 1280x800
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
tavo_test(tst_gallerynames SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gallerynames.cpp
          ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h
  LIBS tavo_gallery LABELS gallery TIMEOUT 60
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
