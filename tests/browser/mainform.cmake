# The main page's shell, offscreen.
tavo_test(tst_mainformshell SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainformshell.cpp
          LIBS tavo_all LABELS browser ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
