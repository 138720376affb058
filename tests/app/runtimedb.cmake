add_executable(tst_runtimedb_writer ${CMAKE_CURRENT_LIST_DIR}/runtimedb_writer.cpp)
target_link_libraries(tst_runtimedb_writer PRIVATE tavo_app)
tavo_test(tst_runtimedb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_runtimedb.cpp LIBS tavo_app)
target_compile_definitions(tst_runtimedb PRIVATE
  RUNTIMEDB_WRITER="$<TARGET_FILE:tst_runtimedb_writer>")
add_dependencies(tst_runtimedb tst_runtimedb_writer)
