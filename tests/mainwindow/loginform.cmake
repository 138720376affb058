# Against the stand-in service.
tavo_test(tst_loginform SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loginform.cpp
          LIBS tavo_mainwindow LABELS mainwindow ENV QT_QPA_PLATFORM=offscreen TIMEOUT 90)
# The notes of a failed sign-in as the X server shows them.
tavo_test(tst_signinnotes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signinnotes.cpp
          LIBS tavo_all LABELS "mainwindow;display" TIMEOUT 90 XVFB 1280x800
          ENV QT_QPA_PLATFORM=xcb)
