tavo_test(tst_user SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_user.cpp LIBS tavo_model LABELS model)
