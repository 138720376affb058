# Reply parsers of the service client: error bodies, user and app-init replies,
# the settings array of the service, reply header values.
tavo_fuzz_target(replies SOURCES ${CMAKE_CURRENT_LIST_DIR}/replies_fuzz.cpp
                 LIBS tavo_api tavo_settings CORPUS_MAIN REPLIES_FUZZ_CORPUS_MAIN TIMEOUT 120
                 ENV QT_QPA_PLATFORM=offscreen)
