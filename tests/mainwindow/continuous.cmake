# The window's continuous recording on a private X server, driven through the tray actions;
# saved files read back with ffprobe.
tavo_test(tst_windowcontinuous
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowcontinuous.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h
          LIBS tavo_all PkgConfig::FFMPEG LABELS "mainwindow;display;recording" TIMEOUT 180
          XVFB 1280x720
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
target_include_directories(tst_windowcontinuous PRIVATE ${CMAKE_SOURCE_DIR}/tests/recording)
# The same in a Wayland session through the fake capture plug-in.
tavo_test(tst_windowcontinuouswayland
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowcontinuouswayland.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h
          LIBS tavo_all PkgConfig::FFMPEG LABELS "mainwindow;display;recording" TIMEOUT 120
          XVFB 1280x720
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
target_include_directories(tst_windowcontinuouswayland PRIVATE ${CMAKE_SOURCE_DIR}/tests/recording)
target_compile_definitions(tst_windowcontinuouswayland PRIVATE
  FAKE_PIPEWIRE="$<TARGET_FILE:fakepipewire>")
add_dependencies(tst_windowcontinuouswayland fakepipewire)
