tavo_test(tst_settingssync SOURCES tst_settingssync.cpp LIBS tavo_api tavo_settings
  LABELS settings api TIMEOUT 60 ENV QT_QPA_PLATFORM=offscreen)
