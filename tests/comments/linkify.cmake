# Link finding with the Autolinker script in the real JavaScript engine.
tavo_test(tst_linkifier SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkifier.cpp
  LIBS tavo_comments ENV QT_QPA_PLATFORM=offscreen)
