# The comments page and its ticket header on a real main page, against the stand-in
# over TLS and its socket server, under the test X server.
tavo_test(tst_commentspage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentspage.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# A comment list read off the GUI thread, page after page: a list of a ticket left lands
# nowhere, comments fetched one by one during the reading stay, every page of a long list
# shows, a failed or lying later page leaves the comments read, a list that moves while
# its pages are read shows each comment once (a service naming pages without end is read
# to the bound of 500 pages).
tavo_test(tst_commentsreading SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentsreading.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 180
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# A ticket without comments opened after a long one scrolled to its end, after a short one,
# from its row or by its number: its header at the list's top, the reply box under it, the
# same screen each time.
tavo_test(tst_emptyticketpage SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_emptyticketpage.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 180 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# A 1 MiB comment arriving over the socket while the user types: keys reach the composer
# in time, the comment reads from start to end, the peak RSS stays below 300 MB.
tavo_test(tst_commentslarge SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentslarge.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 300 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The comments page opened on 1,000 mixed comments (paged by 1,000 as the service pages its
# lists): reply to the painted first screen and to all rows built, the longest GUI-thread
# hold, scrolled frames (p50, p95, max) and RSS printed; fails when scrolling through keeps
# 100 MB or more.
tavo_test(bench_commentspage SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_commentspage.cpp
          ${CMAKE_CURRENT_LIST_DIR}/inputprobe.cpp
          LIBS tavo_browser tavo_mainwindow LABELS "browser;bench" TIMEOUT 300 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The priority drop-down of the comments page's ticket header.
tavo_test(tst_prioritydropdown SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_prioritydropdown.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# The comment composer on the comments page of a real main page.
tavo_test(tst_commentcomposerpage SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentcomposerpage.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 120
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# Voice messages from the composer: the real pointer holds the microphone button, the
# sound server's sine source is recorded.
tavo_test(tst_composervoice SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_composervoice.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 120
          XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
target_compile_definitions(tst_composervoice PRIVATE TAVO_FFMPEG_LINK="${TAVO_FFMPEG_LINK}")
add_dependencies(tst_composervoice tavo_ffmpeg_link)
set_tests_properties(tst_composervoice PROPERTIES RESOURCE_LOCK sine_source)
# The tag chip and the name field of the ticket header, driven by xdotool.
tavo_test(tst_tagheader SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tagheader.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 180 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# Ticket changes from the header whose replies carry no ticket, on a real main page.
tavo_test(tst_ticketchangereplies SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketchangereplies.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 180
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
# Comments arriving or edited over the socket while the page is open: the reply box stays
# under the last row, an edit shows in place within a second.
tavo_test(tst_commentslive SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commentslive.cpp
          LIBS tavo_browser tavo_mainwindow tavo_editors LABELS browser TIMEOUT 300 XVFB 1280x1024
          ENV "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
