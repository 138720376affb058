# The time manager on a fake clock with the real outbox table.
tavo_test(tst_timemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanager.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
# The time manager sending through the real requests to the stand-in's ledger; its
# screenshots are of the test X server.
tavo_test(tst_timemanagerservice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanagerservice.cpp
          LIBS tavo_outboxtestkit LABELS "tracking;x11" TIMEOUT 240 ENV QT_QPA_PLATFORM=xcb)
# Microseconds per tick on a fake clock; run by hand, not by ctest.
add_executable(bench_timemanager ${CMAKE_CURRENT_LIST_DIR}/bench_timemanager.cpp)
target_link_libraries(bench_timemanager PRIVATE tavo_outboxtestkit)
