# ThreadSanitizer cannot be combined with AddressSanitizer: an address build leaves these out.
if(TAVO_SANITIZE_ADDRESS)
  return()
endif()

# The registry and its stress test built with ThreadSanitizer: a data race fails the test.
tavo_test(tst_hotkeyregistry_tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hotkeyregistry.cpp
          ${CMAKE_SOURCE_DIR}/src/settings/hotkeyregistry.cpp
  LIBS Qt5::Gui LABELS settings TIMEOUT 60
  ENV "TSAN_OPTIONS=halt_on_error=1 exitcode=66 report_signal_unsafe=0 suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
target_include_directories(tst_hotkeyregistry_tsan PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tst_hotkeyregistry_tsan PRIVATE -fsanitize=thread -g -O1)
target_link_options(tst_hotkeyregistry_tsan PRIVATE -fsanitize=thread)

# The process exits while a reader thread still walks the registry.
tavo_test(hotkeyregistry_exit_tsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hotkeyregistry_exit.cpp
          ${CMAKE_SOURCE_DIR}/src/settings/hotkeyregistry.cpp
  LIBS Qt5::Gui LABELS settings TIMEOUT 60
  ENV "TSAN_OPTIONS=halt_on_error=1 exitcode=66 report_signal_unsafe=0 suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
target_include_directories(hotkeyregistry_exit_tsan PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(hotkeyregistry_exit_tsan PRIVATE -fsanitize=thread -g -O1)
target_link_options(hotkeyregistry_exit_tsan PRIVATE -fsanitize=thread)
