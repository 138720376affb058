# The window's continuous recording on a private X server, driven through the tray actions;
# saved files read back with ffprobe.
# Three runs of one program, each under a minute: the long save, the main paths, the failures.
add_executable(tst_windowcontinuous ${CMAKE_CURRENT_LIST_DIR}/tst_windowcontinuous.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h)
target_link_libraries(tst_windowcontinuous PRIVATE tavo_testsupport Qt5::Test tavo_all
                                                   PkgConfig::FFMPEG)
target_include_directories(tst_windowcontinuous PRIVATE ${CMAKE_SOURCE_DIR}/tests/recording)
foreach(_run IN ITEMS "tst_windowcontinuoussave;saveGivesTheLastStretchAndResumes"
                      "tst_windowcontinuous;screensAreLogged;geometryChangeRestartsOnce;togglesAndSavesWhileBusyAreDropped"
                      "tst_windowcontinuousfailures;folderThatCannotTakeTheCopy;startFailureIsShownAndALaterToggleWorks;recorderEndingByItselfTurnsTheSettingOff")
  list(GET _run 0 _name)
  list(REMOVE_AT _run 0)
  add_test(NAME ${_name}
           COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/${_name}.home
                   ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 1280x720
                   $<TARGET_FILE:tst_windowcontinuous> ${_run})
  set_tests_properties(${_name} PROPERTIES TIMEOUT 120 LABELS "mainwindow;display;recording"
                       ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
endforeach()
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
# The real program: a recording kept after a failed save outlives switching on again, a
# quit and a new start. Without a session bus the token stays in the run's own settings.
tavo_test(tst_continuouskeptrestart DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_continuouskeptrestart.cpp
          LIBS tavo_app LABELS "mainwindow;display;recording" TIMEOUT 480
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_continuouskeptrestart tavo)
