tavo_test(tst_jpegexif SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jpegexif.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen)
