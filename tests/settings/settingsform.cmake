# The settings window in the test process on its own X server.
tavo_test(tst_settingsform SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsform.cpp
  LIBS tavo_all LABELS settings TIMEOUT 60 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The hotkey rows with the real input hook and xdotool on a private X server.
tavo_test(tst_settingsform_x11 SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsform_x11.cpp
  LIBS tavo_all LABELS "settings;x11input" TIMEOUT 60 XVFB 1280x1024
  ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

# The editors' width for the scale a run started with, in runs of their own.
add_executable(editorwidthprobe ${CMAKE_CURRENT_LIST_DIR}/editorwidthprobe.cpp)
target_link_libraries(editorwidthprobe PRIVATE tavo_all)
target_compile_definitions(tst_settingsform PRIVATE
  EDITOR_WIDTH_PROBE="$<TARGET_FILE:editorwidthprobe>")
add_dependencies(tst_settingsform editorwidthprobe)
