set(_kit ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.cpp
         ${CMAKE_SOURCE_DIR}/tests/widgets/picturetestkit.h)
tavo_test(tst_playercontrols
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playercontrols.cpp ${_kit}
  LIBS tavo_gallery LABELS gallery ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
target_include_directories(tst_playercontrols PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)
# The row plays a real voice file through the sound server of the test run.
set(_media ${CMAKE_CURRENT_LIST_DIR}/mediafiles.cpp ${CMAKE_CURRENT_LIST_DIR}/mediafiles.h)
tavo_test(tst_audiorow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audiorow.cpp ${_kit} ${_media}
  LIBS tavo_gallery LABELS gallery ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
target_include_directories(tst_audiorow PRIVATE ${CMAKE_SOURCE_DIR}/tests/widgets)
