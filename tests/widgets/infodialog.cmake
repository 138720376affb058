# The program's message box, on the test X server (window flags and closing are the
# window system's business).
tavo_test(tst_infodialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_infodialog.cpp
          LIBS tavo_widgets tavo_app LABELS widgets ENV QT_QPA_PLATFORM=xcb)
