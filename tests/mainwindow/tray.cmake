# The tray and window pictures, offscreen.
tavo_test(tst_traybadge SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_traybadge.cpp
          LIBS tavo_mainwindow LABELS mainwindow ENV QT_QPA_PLATFORM=offscreen)

# The window's tray on a private X server with a tray of its own (started, killed and
# started again by the test).
add_executable(tst_windowtray ${CMAKE_CURRENT_LIST_DIR}/tst_windowtray.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h)
target_link_libraries(tst_windowtray PRIVATE tavo_testsupport Qt5::Test tavo_all)
add_test(NAME tst_windowtray
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_windowtray.home
                 ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 1280x800
                 $<TARGET_FILE:tst_windowtray>)
set_tests_properties(tst_windowtray PROPERTIES TIMEOUT 120 LABELS "mainwindow;display"
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

# Updates, changelog, restart and instance messages; the test is the running instance
# of the single-instance kit, the built program its later start.
add_executable(tst_windowupdates ${CMAKE_CURRENT_LIST_DIR}/tst_windowupdates.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h)
target_link_libraries(tst_windowupdates PRIVATE tavo_testsupport Qt5::Test tavo_all)
add_dependencies(tst_windowupdates tavo)
add_test(NAME tst_windowupdates
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_windowupdates.home
                 ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 1280x800
                 $<TARGET_FILE:tst_windowupdates>)
set_tests_properties(tst_windowupdates PROPERTIES TIMEOUT 120 LABELS "mainwindow;display"
                     ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

# The input hook failing on an X server without RECORD.
add_executable(tst_windowhook ${CMAKE_CURRENT_LIST_DIR}/tst_windowhook.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/windowtestsupport.h)
target_link_libraries(tst_windowhook PRIVATE tavo_testsupport Qt5::Test tavo_all)
add_test(NAME tst_windowhook
         COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/tst_windowhook.home
                 ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh 1280x800
                 $<TARGET_FILE:tst_windowhook>)
set_tests_properties(tst_windowhook PROPERTIES TIMEOUT 120 LABELS "mainwindow;display"
                     ENVIRONMENT "TAVO_XVFB_ARGS=-extension RECORD;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
