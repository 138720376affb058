# The inline note editor.
tavo_test(tst_quicklineedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quicklineedit.cpp
          LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
