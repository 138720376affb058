tavo_test(tst_accesstoken SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_accesstoken.cpp
  LIBS tavo_api LABELS api
  ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")

add_executable(tokenprobe ${CMAKE_CURRENT_LIST_DIR}/tokenprobe.cpp)
target_link_libraries(tokenprobe PRIVATE tavo_api tavo_app)
tavo_test(tst_accesstoken_keyring SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_accesstoken_keyring.cpp
  LABELS api TIMEOUT 120)
target_compile_definitions(tst_accesstoken_keyring PRIVATE
  TOKEN_PROBE="$<TARGET_FILE:tokenprobe>")
add_dependencies(tst_accesstoken_keyring tokenprobe)
