tavo_test(tst_socketframe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socketframe.cpp LIBS tavo_api LABELS api
          TIMEOUT 60)
# The session token goes to the settings file of the private test home, never a keyring.
tavo_test(tst_socketio SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_socketio.cpp LIBS tavo_api LABELS api
          TIMEOUT 120 ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
