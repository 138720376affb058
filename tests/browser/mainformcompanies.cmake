# Company and project selection and the main page's cache: a real MainForm on a private
# X server against the stand-in over TLS.
tavo_test(tst_mainformcompanies DESKTOP 1920x1080 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainformcompanies.cpp
          LIBS tavo_browser tavo_mainwindow LABELS browser display TIMEOUT 180
          ENV QT_QPA_PLATFORM=xcb "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tavo-bus")
