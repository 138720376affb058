# File names of the multipart uploads as the stand-in reads them back.
tavo_test(tst_uploadnames SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uploadnames.cpp
          ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp ${CMAKE_CURRENT_LIST_DIR}/requestfixture.h
          LIBS tavo_api LABELS api TIMEOUT 60
          ENV "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
