# One static library per source area: tavo_<area> from src/<area>/*.cpp (main.cpp excluded).
# Usage: tavo_area(<area> [LIBS <link items>...])
function(tavo_area area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _src)
    return()
  endif()
  add_library(tavo_${area} STATIC ${_src})
  target_include_directories(tavo_${area} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tavo_${area} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY TAVO_AREAS tavo_${area})
endfunction()

# Every test runs in a fresh home of its own (see tests/support/in-private-home.sh).
set(TAVO_PRIVATE_HOME_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tests/support/in-private-home.sh)

# A QtTest executable registered with ctest.
# Usage: tavo_test(<name> SOURCES <files> [LIBS <libs>] [LABELS <labels>] [TIMEOUT <s>] [ENV <k=v>...])
function(tavo_test name)
  # XVFB <width>x<height>: the test gets a private X server of that size, so no other
  # test's window covers what it grabs.
  cmake_parse_arguments(ARG "" "TIMEOUT;XVFB" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tavo_testsupport Qt5::Test ${ARG_LIBS})
  set(wrapper)
  if(ARG_XVFB)
    set(wrapper ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh ${ARG_XVFB})
  endif()
  add_test(NAME ${name}
           COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/${name}.home
                   ${wrapper} $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Slower builds (the sanitizers) give every test proportionally more time.
  if(TAVO_TEST_TIMEOUT_SCALE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${TAVO_TEST_TIMEOUT_SCALE}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
