tavo_test(tst_windowgeometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowgeometry.cpp
          LIBS tavo_mainwindow LABELS mainwindow ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
