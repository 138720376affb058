tavo_test(tst_texthelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_texthelpers.cpp
  LIBS tavo_app LABELS app ENV QT_QPA_PLATFORM=offscreen)
