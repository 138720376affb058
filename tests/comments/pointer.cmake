# Where the links of a laid-out row are: checked against Qt's own anchor lookup.
tavo_test(tst_commentlinkhits SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentlinkhits.cpp
  LIBS tavo_comments ENV QT_QPA_PLATFORM=offscreen)
