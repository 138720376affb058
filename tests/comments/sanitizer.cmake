# The allowlist sanitiser of comment HTML from the service and the safe text document.
tavo_test(tst_commenthtmlsanitizer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commenthtmlsanitizer.cpp
  LIBS tavo_comments ENV QT_QPA_PLATFORM=offscreen)
