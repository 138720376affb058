tavo_test(tst_singleapplication SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_singleapplication.cpp
          LIBS tavo_kits ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
