# The outbox: its table, and the queue driven by a scripted sender.
add_library(tavo_outboxtestkit STATIC ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.cpp
            ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.h)
target_link_libraries(tavo_outboxtestkit PUBLIC tavo_testsupport tavo_all Qt5::Test)
target_include_directories(tavo_outboxtestkit PUBLIC ${CMAKE_CURRENT_LIST_DIR})
tavo_test(tst_actionqueuestorage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_actionqueuestorage.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_actionqueue SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_actionqueue.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
