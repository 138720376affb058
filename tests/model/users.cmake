# Users asking the stand-in service; the session token stays out of any keyring.
foreach(_t tst_userrequests tst_userscache)
  tavo_test(${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp LIBS tavo_api LABELS model TIMEOUT 60
    ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
endforeach()
