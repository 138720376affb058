# scripts/setup.sh while another process holds a package lock (root only; the locks
# are held a few seconds at most).
add_test(NAME setuplock_test
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setuplock_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(setuplock_test PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
