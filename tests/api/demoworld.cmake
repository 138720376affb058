# The demo world of the stand-in, read by the client's request classes.
# The session token goes to the settings file of the private test home, never a keyring.
tavo_test(tst_demoworld SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_demoworld.cpp
          ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp ${CMAKE_CURRENT_LIST_DIR}/requestfixture.h
          LIBS tavo_api LABELS api TIMEOUT 120
          ENV "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# Its media: the gallery and its links, comment files, shared tickets, a world started again.
tavo_test(tst_demomedia SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_demomedia.cpp
          ${CMAKE_CURRENT_LIST_DIR}/apitestutil.cpp ${CMAKE_CURRENT_LIST_DIR}/requestfixture.h
          LIBS tavo_comments LABELS api TIMEOUT 120
          ENV "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
