# Against the stand-in service.
tavo_test(tst_loginform SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loginform.cpp
          LIBS tavo_mainwindow LABELS mainwindow ENV QT_QPA_PLATFORM=offscreen TIMEOUT 90)
