# Project, ticket, category, comment, tracking and gallery requests against the stand-in.
# The session token goes to the settings file of the private test home, never a keyring.
foreach(_t tst_ticketrequests tst_ticketchanges)
  tavo_test(${_t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp
            ${CMAKE_CURRENT_LIST_DIR}/requestfixture.h LIBS tavo_api LABELS api TIMEOUT 120
            ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
endforeach()
tavo_test(tst_imagedownloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_imagedownloader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp LIBS tavo_api LABELS api TIMEOUT 120
          ENV "QT_QPA_PLATFORM=offscreen")
tavo_test(tst_trackingrequests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackingrequests.cpp
          ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp LIBS tavo_api LABELS api TIMEOUT 120
          ENV "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
