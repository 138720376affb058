# The real program at interface scales 1, 1.5 and 2 on a small and a large screen: its
# windows lie inside the screen.
foreach(_size 1366x768 1920x1080)
  tavo_test(tst_windowfits_${_size} DESKTOP ${_size}
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_windowfits.cpp
            LIBS tavo_app LABELS display TIMEOUT 180)
  add_dependencies(tst_windowfits_${_size} tavo)
endforeach()
