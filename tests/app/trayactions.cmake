tavo_test(tst_trayactions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trayactions.cpp
          LIBS tavo_app ENV QT_QPA_PLATFORM=offscreen)
