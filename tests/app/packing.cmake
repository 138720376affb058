tavo_test(tst_packing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_packing.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen)
