# The time manager needs the outbox and its test kit; both arrive with the outbox.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/tracking/actionqueue.h
   AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.cpp)
  tavo_test(tst_timemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanager.cpp
            ${CMAKE_CURRENT_LIST_DIR}/outboxtestkit.cpp
            LIBS tavo_all LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
  target_include_directories(tst_timemanager PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
