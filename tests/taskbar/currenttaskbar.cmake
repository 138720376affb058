# The current-task bar over a real task keeper and real spent-time totals.
tavo_test(tst_currenttaskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_currenttaskbar.cpp
          LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_tasksmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tasksmodel.cpp
          LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
