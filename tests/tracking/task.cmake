# The unit of tracked work and its keeper; the keeper's store and its service pulls.
tavo_test(tst_task SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_task.cpp ${CMAKE_CURRENT_LIST_DIR}/taskfixture.h
          LIBS tavo_app LABELS tracking)
tavo_test(tst_taskmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_taskmanager.cpp
          ${CMAKE_CURRENT_LIST_DIR}/taskfixture.h LIBS tavo_app LABELS tracking)
add_executable(taskstore_probe ${CMAKE_CURRENT_LIST_DIR}/taskstore_probe.cpp)
target_link_libraries(taskstore_probe PRIVATE tavo_app)
tavo_test(tst_taskstore SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_taskstore.cpp
          ${CMAKE_CURRENT_LIST_DIR}/taskfixture.h LIBS tavo_app LABELS tracking
          ENV QT_QPA_PLATFORM=offscreen)
target_compile_definitions(tst_taskstore PRIVATE TASKSTORE_PROBE="$<TARGET_FILE:taskstore_probe>")
add_dependencies(tst_taskstore taskstore_probe)
tavo_test(tst_tasktimes SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tasktimes.cpp
          ${CMAKE_CURRENT_LIST_DIR}/taskfixture.h LIBS tavo_app LABELS tracking TIMEOUT 90)
tavo_test(tst_trackingclock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackingclock.cpp LIBS tavo_app
          LABELS tracking)
