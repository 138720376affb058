# Two test runs choosing their X display at the same moment get one each.
add_test(NAME testdisplay_test
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/testdisplay_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(testdisplay_test PROPERTIES TIMEOUT 120)
