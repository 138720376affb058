# The comment body the editors write: pipeline, line divs, templates, attachment record.
tavo_test(tst_commentbodyhtml SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentbodyhtml.cpp
  LIBS tavo_comments Qt5::Widgets ENV QT_QPA_PLATFORM=offscreen)
