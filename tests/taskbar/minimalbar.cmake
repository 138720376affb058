set(_kit ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.cpp
         ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.h)
tavo_test(tst_minimalbar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_minimalbar.cpp ${_kit}
  LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
target_include_directories(tst_minimalbar PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)
# The real pointer, on a private X server so that no other test moves it.
tavo_test(tst_minimalbardrag DESKTOP 1920x1080 SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_minimalbardrag.cpp ${_kit}
  LIBS tavo_taskbar LABELS taskbar ENV QT_QPA_PLATFORM=xcb TIMEOUT 60)
target_include_directories(tst_minimalbardrag PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)
