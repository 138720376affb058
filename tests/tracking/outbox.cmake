# The outbox: its table, and the queue driven by a scripted sender.
add_library(tavo_outboxtestkit STATIC ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.cpp
            ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.h)
target_link_libraries(tavo_outboxtestkit PUBLIC tavo_testsupport tavo_all Qt5::Test)
target_include_directories(tavo_outboxtestkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
tavo_test(tst_actionqueuestorage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_actionqueuestorage.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_actionqueue SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_actionqueue.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
# Delivery through the real requests to the stand-in's tracking ledger.
tavo_test(tst_outboxdelivery SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outboxdelivery.cpp
          LIBS tavo_outboxtestkit LABELS tracking TIMEOUT 300 ENV QT_QPA_PLATFORM=offscreen)
# Stored rows per second, enqueue p99 and delivery rate; run by hand, not by ctest.
add_executable(bench_outbox ${CMAKE_CURRENT_LIST_DIR}/bench_outbox.cpp)
target_link_libraries(bench_outbox PRIVATE tavo_outboxtestkit)
# A writer killed with SIGKILL at seeded points, then restarted.
add_executable(tst_outbox_writer ${CMAKE_CURRENT_LIST_DIR}/outbox_writer.cpp)
target_link_libraries(tst_outbox_writer PRIVATE tavo_all)
tavo_test(tst_outboxkill SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outboxkill.cpp
          LIBS tavo_outboxtestkit LABELS tracking TIMEOUT 300 ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_outboxkill PRIVATE OUTBOX_WRITER="$<TARGET_FILE:tst_outbox_writer>")
add_dependencies(tst_outboxkill tst_outbox_writer)
# The outbox on a full, read-only, damaged or locked disk (mounts a small tmpfs when
# it may), sending to the stand-in's tracking ledger.
tavo_test(tst_outboxdiskfaults SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outboxdiskfaults.cpp
          LIBS tavo_outboxtestkit LABELS tracking TIMEOUT 120 ENV QT_QPA_PLATFORM=offscreen)
# A damaged user database: the outbox rows still readable are carried into the new one.
tavo_test(tst_outboxsalvage SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outboxsalvage.cpp
          LIBS tavo_outboxtestkit LABELS tracking TIMEOUT 120 ENV QT_QPA_PLATFORM=offscreen)
