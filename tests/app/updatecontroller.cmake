tavo_test(tst_updatecontroller SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updatecontroller.cpp
          LIBS tavo_app TIMEOUT 60)
