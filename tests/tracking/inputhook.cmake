# The worker's handlers fed with records, as the Wayland helper feeds them.
tavo_test(tst_uiohookworker SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uiohookworker.cpp
          LIBS tavo_app LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
# The tracker with real input from xdotool on a private X server, since it reads every
# input of the server and changes the keyboard layout.
tavo_test(tst_keymouseeventstracker DESKTOP 1920x1080 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keymouseeventstracker.cpp
          LIBS tavo_app X11::Xtst LABELS "tracking;x11input" TIMEOUT 90 ENV QT_QPA_PLATFORM=xcb)
# Hook-thread CPU while idle and under input; run by hand, not by ctest.
add_executable(bench_inputhook ${CMAKE_CURRENT_LIST_DIR}/bench_inputhook.cpp)
target_link_libraries(bench_inputhook PRIVATE tavo_app Qt5::Test X11::Xtst)
