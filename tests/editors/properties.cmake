# The composer's ticket property controls against the stand-in on a private X server.
tavo_test(tst_composerproperties
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composerproperties.cpp
          ${CMAKE_CURRENT_LIST_DIR}/composerpropertyworld.cpp
          ${CMAKE_CURRENT_LIST_DIR}/composerpropertyworld.h
          ${CMAKE_CURRENT_LIST_DIR}/editortestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/editortestkit.h
  LIBS tavo_editors LABELS editors TIMEOUT 120 XVFB 1280x800)
