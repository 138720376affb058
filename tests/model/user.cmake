tavo_test(tst_user SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_user.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeimagesource.h LIBS tavo_model LABELS model
  ENV QT_QPA_PLATFORM=offscreen)
