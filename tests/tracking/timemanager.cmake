# The time manager on a fake clock with the real outbox table.
tavo_test(tst_timemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timemanager.cpp
          LIBS tavo_outboxtestkit LABELS tracking ENV QT_QPA_PLATFORM=offscreen)
