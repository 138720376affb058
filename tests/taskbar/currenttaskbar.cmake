# The current-task bar over a real task keeper and real spent-time totals.
tavo_test(tst_currenttaskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_currenttaskbar.cpp
          LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
tavo_test(tst_tasksmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tasksmodel.cpp
          LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
# The note preview under the real pointer, on a private X server so that no other test
# moves it.
tavo_test(tst_notepreviewpointer DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_notepreviewpointer.cpp
          LIBS tavo_taskbar LABELS "taskbar;x11" ENV QT_QPA_PLATFORM=xcb TIMEOUT 60)
