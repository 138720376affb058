# The continuous recording's region selector with pointer and keys from xdotool, alone and
# as the main window's region choice; at ratio 1 and at 1.5 (the same logical desktop).
foreach(_variant IN ITEMS "tst_selectframe;1280x720;QT_SCALE_FACTOR=1"
                          "tst_selectframehidpi;1920x1080;QT_SCALE_FACTOR=1.5")
  list(GET _variant 0 _name)
  list(GET _variant 1 _size)
  list(GET _variant 2 _scale)
  tavo_test(${_name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selectframe.cpp
            LIBS tavo_all PkgConfig::FFMPEG LABELS "capture;display" TIMEOUT 120 XVFB ${_size}
            ENV "${_scale};DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/recording
                                              ${CMAKE_SOURCE_DIR}/tests/mainwindow)
endforeach()
set_tests_properties(tst_selectframe tst_selectframehidpi PROPERTIES RESOURCE_LOCK capture_drags)
