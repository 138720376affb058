# The time manager on a fake clock with the real outbox table; needs the outbox's test kit.
if(TARGET tavo_outboxtestkit)
  tavo_test(tst_timemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanager.cpp
            LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
endif()
