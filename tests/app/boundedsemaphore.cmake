# System semaphores held by stopped or killed processes, each test with keys of its own;
# the last one runs the real program.
tavo_test(tst_boundedsemaphore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_boundedsemaphore.cpp
          LIBS tavo_app TIMEOUT 120)
add_dependencies(tst_boundedsemaphore tavo)
