# The real program started while the restart semaphore's key is held for good.
tavo_test(tst_restartsemaphore DESKTOP 1920x1080
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_restartsemaphore.cpp
          LIBS tavo_app LABELS display TIMEOUT 240)
add_dependencies(tst_restartsemaphore tavo)
