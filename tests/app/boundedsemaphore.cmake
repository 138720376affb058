# System semaphores held by stopped or killed processes, each test with keys of its own;
# the real program's start past such a semaphore is tested with the main window.
tavo_test(tst_boundedsemaphore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_boundedsemaphore.cpp
          LIBS tavo_app TIMEOUT 120)
