tavo_test(tst_exifheader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_exifheader.cpp LIBS tavo_kits)
