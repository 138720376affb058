tavo_test(tst_settings SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings.cpp
  LIBS tavo_settings LABELS settings
  ENV QT_QPA_PLATFORM=offscreen "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

# Chooses the first-start scale on its own X server started with a fixed DPI.
add_executable(scaleprobe ${CMAKE_CURRENT_LIST_DIR}/scaleprobe.cpp)
target_link_libraries(scaleprobe PRIVATE tavo_settings)
tavo_test(tst_settings_dpi SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings_dpi.cpp
  LABELS settings TIMEOUT 60)
target_compile_definitions(tst_settings_dpi PRIVATE SCALE_PROBE="$<TARGET_FILE:scaleprobe>")
add_dependencies(tst_settings_dpi scaleprobe)
