# The ticket list queries of a real main page against the stand-in service.
tavo_test(tst_ticketqueries SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketqueries.cpp
          ${CMAKE_SOURCE_DIR}/tests/api/apitestutil.cpp ${CMAKE_SOURCE_DIR}/tests/api/apitestutil.h
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120)
target_include_directories(tst_ticketqueries PRIVATE ${CMAKE_SOURCE_DIR}/tests/api)
