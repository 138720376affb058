set(_kit ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.cpp
         ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.h)
tavo_test(tst_idledialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_idledialog.cpp ${_kit}
  LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
target_include_directories(tst_idledialog PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)
