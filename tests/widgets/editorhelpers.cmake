set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
tavo_test(tst_sendkeychooser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendkeychooser.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_hintwidgets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hintwidgets.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_propertychip
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_propertychip.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_datepicker STANDALONE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datepicker.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
# The same tests on a leap day: the clock of the process is set by faketime.
add_test(NAME tst_datepicker_leapday
  COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_datepicker_leapday.home
          faketime -f "@2024-02-29 10:00:00" $<TARGET_FILE:tst_datepicker>)
set_tests_properties(tst_datepicker_leapday PROPERTIES TIMEOUT 60 LABELS widgets
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FAKETIME_DONT_FAKE_MONOTONIC=1;TAVO_EXPECT_TODAY=2024-02-29")
tavo_test(tst_lineedits
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lineedits.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
# Keyboard grabs, on a private X server so that no other test types meanwhile.
tavo_test(tst_focusgrab DESKTOP 1920x1080
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_focusgrab.cpp ${_kit}
  LIBS tavo_widgets LABELS "widgets;x11input" ENV QT_QPA_PLATFORM=xcb TIMEOUT 60)
tavo_test(tst_textbrowser
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textbrowser.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus" TIMEOUT 60)
tavo_test(tst_imagegallery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imagegallery.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
