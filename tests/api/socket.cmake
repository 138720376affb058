tavo_test(tst_socketframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socketframe.cpp LIBS tavo_api LABELS api
          TIMEOUT 60)
tavo_test(tst_socketio SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socketio.cpp LIBS tavo_api LABELS api
          TIMEOUT 120)
