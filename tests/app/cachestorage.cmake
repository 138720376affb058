add_executable(tst_cachestorage_writer ${CMAKE_CURRENT_LIST_DIR}/cachestorage_writer.cpp)
target_link_libraries(tst_cachestorage_writer PRIVATE tavo_app)
tavo_test(tst_cachestorage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cachestorage.cpp LIBS tavo_app
          ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_cachestorage PRIVATE
  CACHESTORAGE_WRITER="$<TARGET_FILE:tst_cachestorage_writer>")
add_dependencies(tst_cachestorage tst_cachestorage_writer)
