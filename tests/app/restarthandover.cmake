# How the process a restart starts knows whom it replaces.
tavo_test(tst_restarthandover SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_restarthandover.cpp
          LIBS tavo_app TIMEOUT 60)
