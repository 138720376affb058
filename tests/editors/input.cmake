# The rich comment input against the stand-in service on a private X server.
set(_editor_kit ${CMAKE_CURRENT_LIST_DIR}/editortestkit.cpp ${CMAKE_CURRENT_LIST_DIR}/editortestkit.h)
tavo_test(tst_commenttextedit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commenttextedit.cpp ${_editor_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 90 XVFB 1280x800)
tavo_test(tst_commentuploads SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentuploads.cpp ${_editor_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 120 XVFB 1280x800)
# The frame's rules for local files, on real files of a temporary folder.
tavo_test(tst_attachablefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_attachablefile.cpp
  LIBS tavo_editors LABELS editors ENV QT_QPA_PLATFORM=offscreen)
# The editor frame: attachments and their uploads, typing notices, reply mode, status.
tavo_test(tst_baseeditor SEPARATE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_baseeditor.cpp ${_editor_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 120 XVFB 1280x800)
# The comment composer: sending comments and replies to the stand-in, its height.
tavo_test(tst_commenteditor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commenteditor.cpp ${_editor_kit}
  LIBS tavo_editors LABELS editors TIMEOUT 120 XVFB 1280x800)
