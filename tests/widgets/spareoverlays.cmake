# The dialog overlay, the animated notice and the spare small widgets.
set(_kit ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/picturetestkit.h)
foreach(_t tst_dialogoverlay tst_animatedlabel tst_sparewidgets)
  tavo_test(${_t}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_t}.cpp ${_kit}
    LIBS tavo_widgets LABELS widgets ENV QT_QPA_PLATFORM=offscreen TIMEOUT 60)
endforeach()
