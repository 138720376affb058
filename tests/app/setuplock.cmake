# scripts/setup.sh while another process holds a package lock (root only; each lock is
# held until the set-up says it waits, a few seconds, or 20 s for the bound).
add_test(NAME setuplock_test
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setuplock_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(setuplock_test PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
