set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
tavo_test(tst_clickablelabel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clickablelabel.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_eventfilters
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_eventfilters.cpp
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_fontellobutton
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fontellobutton.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_smallwidgets SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_smallwidgets.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_imagebuttons SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imagebuttons.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
# Against the stand-in service.
tavo_test(tst_syncbutton
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_syncbutton.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus" TIMEOUT 60)
# The real pointer, on a private X server so that no other test moves it.
tavo_test(tst_pointer DESKTOP 1920x1080
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pointer.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=xcb TIMEOUT 60)
# It moves the real pointer, which tests reading all X input would see.
# The kept drop shadow draws as Qt's own and blurs only when its widget changes.
tavo_test(tst_cacheddropshadoweffect
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cacheddropshadoweffect.cpp
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
