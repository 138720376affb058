tavo_test(tst_jsonread SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jsonread.cpp LIBS tavo_model LABELS model)
tavo_test(tst_jsonfields SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jsonfields.cpp LIBS tavo_model
  LABELS model)
tavo_test(tst_entities SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_entities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ticketsample.h
  ${CMAKE_CURRENT_LIST_DIR}/fakeimagesource.h LIBS tavo_model LABELS model
  ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_collections SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_collections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeimagesource.h LIBS tavo_model Qt5::Test LABELS model
  ENV QT_QPA_PLATFORM=offscreen)
tavo_test(tst_appinit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appinit.cpp LIBS tavo_api
  LABELS model TIMEOUT 60)

# Not a test: prints how long a reply of 10,000 tickets takes to parse.
add_executable(bench_ticketparse ${CMAKE_CURRENT_LIST_DIR}/bench_ticketparse.cpp)
target_link_libraries(bench_ticketparse PRIVATE tavo_model)
tavo_test(tst_comments SEPARATE SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_comments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeimagesource.h LIBS tavo_model LABELS model
  ENV QT_QPA_PLATFORM=offscreen)
# A list replaced over several turns of the event loop: shown whole, a newer one wins.
tavo_test(tst_steppedlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_steppedlist.cpp LIBS tavo_model
  LABELS model ENV QT_QPA_PLATFORM=offscreen)
