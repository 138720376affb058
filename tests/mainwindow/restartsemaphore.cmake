# The real program started while the restart semaphore's key is held for good.
tavo_test(tst_restartsemaphore DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_restartsemaphore.cpp
          LIBS tavo_app LABELS display TIMEOUT 240)
add_dependencies(tst_restartsemaphore tavo)

# "Apply scale" restarts the real program: one program runs after it, with the restart
# semaphore free or held, a predecessor slow to end, and restarts in a row (about two
# minutes).
tavo_test(tst_restartrun DESKTOP 1920x1080 SEPARATE
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_restartrun.cpp
          LIBS tavo_app LABELS display TIMEOUT 600
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_restartrun tavo)
