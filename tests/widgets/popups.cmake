# Popup lists, combo boxes, the hovering list, the hover drop menu and the spare views.
set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
foreach(_t tst_droplists tst_comboboxes tst_hoveringlist tst_dropmenu tst_spareviews)
  tavo_test(${_t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp ${_kit}
    LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
endforeach()
# The real pointer, on a private X server so that no other test moves it.
tavo_test(tst_popuppointer DESKTOP 1920x1080 SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_popuppointer.cpp ${_kit}
  LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=xcb TIMEOUT 60)
