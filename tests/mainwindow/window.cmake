# The real program on a private desktop, driven with xdotool.
tavo_test(tst_signinwindow DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signinwindow.cpp
          LIBS tavo_app LABELS display TIMEOUT 120)
add_dependencies(tst_signinwindow tavo)

# Signing in with the real program: main page, offline start, stored token, sign-out.
tavo_test(tst_signedin DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signedin.cpp
          LIBS tavo_app Qt5Keychain::Qt5Keychain LABELS display TIMEOUT 240)
add_dependencies(tst_signedin tavo)

# The main window in the test process: 401s, a second app-init, the avatar badge.
tavo_test(tst_mainwindowauth SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowauth.cpp
          LIBS tavo_all LABELS display TIMEOUT 120)

# The main road with the real program in the demo world: sign in, open a ticket, track
# it through the consent page, the day's total after a restart; a tracked minute brings a
# screenshot and an activity upload (about 70 s).
tavo_test(tst_mainroad DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainroad.cpp
          LIBS tavo_app LABELS display TIMEOUT 300)
add_dependencies(tst_mainroad tavo)

# Quitting the real program while it tracks, the service up and gone. Without a session
# bus the token stays in each run's own settings.
tavo_test(tst_quittracking DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quittracking.cpp
          LIBS tavo_app LABELS display TIMEOUT 180
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_quittracking tavo)

# The real program on a data folder that fails it: a small tmpfs that fills while it
# tracks or is full at its start, and a damaged database with a stop waiting in it
# (about a minute and a half).
tavo_test(tst_trackingstorage DESKTOP 1920x1080 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackingstorage.cpp
          LIBS tavo_app LABELS display TIMEOUT 360
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_trackingstorage tavo)

# The system ending the real program: SIGTERM, SIGHUP and SIGINT while it tracks, signs
# in or signs out, two signals, and the launcher passing them on.
tavo_test(tst_systemend DESKTOP 1920x1080 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_systemend.cpp
          LIBS tavo_app LABELS display TIMEOUT 600
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_systemend tavo)

# Rounds of signals that come together while the real program tracks (queued while it is
# stopped) or starts: the stop reaches the service once each time (about a minute).
tavo_test(tst_systemendrounds DESKTOP 1920x1080 SEPARATE
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_systemendrounds.cpp
          LIBS tavo_app LABELS display TIMEOUT 600
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_systemendrounds tavo)

# A session's end to the real program's whole process group, its own session bus and
# keyring with it (about a minute).
tavo_test(tst_systemendsession DESKTOP 1920x1080 SEPARATE
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_systemendsession.cpp
          LIBS tavo_app LABELS display TIMEOUT 600
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_systemendsession tavo)
