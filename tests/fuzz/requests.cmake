# The reply and error parsers of every request class.
tavo_fuzz_target(requests SOURCES ${CMAKE_CURRENT_LIST_DIR}/requests_fuzz.cpp
                 LIBS tavo_api tavo_settings CORPUS_MAIN REQUESTS_FUZZ_CORPUS_MAIN TIMEOUT 120
                 ENV QT_QPA_PLATFORM=offscreen)
