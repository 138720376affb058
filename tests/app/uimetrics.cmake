tavo_test(tst_uimetrics SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uimetrics.cpp
          LIBS tavo_app ENV QT_QPA_PLATFORM=offscreen)
