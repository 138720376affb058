# The real program's region recording killed (the next start removes its unfinished
# file) and failing on a full disk (as root: a small tmpfs), with the hotkeys pressed over
# the failure message; the whole screen recorded by a click on the record button.
tavo_test(tst_programrecording DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_programrecording.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/smalldisk.h
          LIBS tavo_app X11::xcb LABELS "capture;recording;display" TIMEOUT 300
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
add_dependencies(tst_programrecording tavo)
