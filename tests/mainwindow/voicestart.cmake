# The real program's voice messages from the new-ticket form, a steady tone on the
# microphone: the first of a new home, a later one and the first after a restart, on a quiet
# machine and with busy loops. It times sound to within 100 ms: alone, so the quiet run is
# quiet and the busy one as busy as it makes itself.
tavo_test(tst_voicestart DESKTOP 1920x1080 SEPARATE
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voicestart.cpp
          LIBS tavo_app X11::X11 X11::Xtst LABELS display TIMEOUT 300
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
target_include_directories(tst_voicestart PRIVATE ${CMAKE_SOURCE_DIR}/tests/recording)
add_dependencies(tst_voicestart tavo)
set_tests_properties(tst_voicestart PROPERTIES RUN_SERIAL TRUE)
