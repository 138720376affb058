# The ticket property pickers, their models and the tag grid: offscreen, users from the
# stand-in service.
tavo_test(tst_propertypickers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_propertypickers.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
