tavo_test(tst_qgumbodocument SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qgumbodocument.cpp LIBS tavo_kits)
