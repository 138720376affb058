# Spent-time totals: the run, the company calendar and the cache on a set clock; the
# service's totals against the stand-in.
tavo_test(tst_timespent SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timespent.cpp
          ${CMAKE_CURRENT_LIST_DIR}/taskfixture.h LIBS tavo_app LABELS tracking
          ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_timespentservice SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timespentservice.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../api/apitestutil.cpp LIBS tavo_app LABELS tracking TIMEOUT 120
          ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
target_include_directories(tst_timespentservice PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../api)
