tavo_test(tst_windowplayer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowplayer.cpp
          LIBS tavo_mainwindow LABELS mainwindow ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
