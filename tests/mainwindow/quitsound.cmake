# Preloaded into the real program by tst_quitsound: writes down how its connections to
# the sound server and their loops end.
add_library(pulseendcheck MODULE ${CMAKE_CURRENT_LIST_DIR}/pulseendcheck.cpp)
set_target_properties(pulseendcheck PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF TAVO_NO_PCH ON)
target_link_libraries(pulseendcheck PRIVATE ${CMAKE_DL_LIBS})

# The real program's end, by --quit and by SIGTERM, signed out and in, with Qt's sound
# plug-in connected to the sound server.
tavo_test(tst_quitsound DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quitsound.cpp
          LIBS tavo_app LABELS display TIMEOUT 180
          ENV DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus)
target_compile_definitions(tst_quitsound PRIVATE
  PULSE_END_CHECK="$<TARGET_FILE:pulseendcheck>")
add_dependencies(tst_quitsound tavo pulseendcheck)
