tavo_test(tst_screengeometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screengeometry.cpp
          LIBS tavo_app ENV QT_QPA_PLATFORM=xcb)
