tavo_test(tst_delayedpixmap
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_delayedpixmap.cpp
  LIBS tavo_gallery LABELS gallery ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)

set(_viewerkit ${CMAKE_CURRENT_LIST_DIR}/viewertestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/viewertestkit.h)
# The picture viewer against the stand-in service; the header's dates are checked in a
# zone of +05:30 without daylight saving.
tavo_test(tst_displayimage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_displayimage.cpp ${_viewerkit}
  LIBS tavo_gallery LABELS gallery TIMEOUT 60
  ENV QT_QPA_PLATFORM=offscreen TZ=Asia/Kolkata "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

# The video viewer plays real recordings and talks to the stand-in service.
set(_media ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h)
tavo_test(tst_displayvideo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_displayvideo.cpp ${_viewerkit} ${_media}
  LIBS tavo_gallery LABELS gallery TIMEOUT 90
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
