tavo_test(tst_inputgate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inputgate.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen)
