tavo_test(tst_pixmapcache SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pixmapcache.cpp
  LIBS tavo_api LABELS api ENV QT_QPA_PLATFORM=offscreen TIMEOUT 30)
