add_executable(tst_packing_probe ${CMAKE_CURRENT_LIST_DIR}/packing_probe.cpp)
target_link_libraries(tst_packing_probe PRIVATE tavo_app)
tavo_test(tst_packing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_packing.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_packing PRIVATE
  PACKING_PROBE="$<TARGET_FILE:tst_packing_probe>")
add_dependencies(tst_packing tst_packing_probe)
