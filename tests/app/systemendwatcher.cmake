tavo_test(tst_systemendwatcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_systemendwatcher.cpp
          LIBS tavo_app TIMEOUT 30)
