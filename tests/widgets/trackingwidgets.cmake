# The screenshot consent page and the day timeline, rendered offscreen.
tavo_test(tst_screenshotagreementform
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenshotagreementform.cpp
          LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_timelinewidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timelinewidget.cpp
          LIBS tavo_widgets tavo_app LABELS widgets ENV QT_QPA_PLATFORM=offscreen
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
