# Every area is an object library, tavo_<area>_objects, from src/<area>/*.cpp (main.cpp
# excluded). Together they make one shared library, tavo_client, that the program and every
# test link: a test then links in a moment instead of copying the whole client, and the
# client is compiled once. tavo_<area> names the client for code that links one area.
# Usage: tavo_area(<area> [LIBS <link items>...])
option(TAVO_UNITY_BUILD "Compile each area in batches of sources (unity build)" ON)
set(TAVO_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity batch")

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
  add_library(tavo_${area}_objects OBJECT ${_src})
  target_include_directories(tavo_${area}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tavo_${area}_objects PUBLIC ${ARG_LIBS})
  set_target_properties(tavo_${area}_objects PROPERTIES
    UNITY_BUILD ${TAVO_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${TAVO_UNITY_BATCH_SIZE})
  # A batch parses its headers once: loading the shared precompiled header costs it more
  # than it saves (measured on a batch of twelve sources).
  if(TAVO_UNITY_BUILD)
    set_target_properties(tavo_${area}_objects PROPERTIES TAVO_NO_PCH ON)
  endif()
  add_library(tavo_${area} INTERFACE)
  target_link_libraries(tavo_${area} INTERFACE tavo_client)
  set_property(GLOBAL APPEND PROPERTY TAVO_AREAS tavo_${area}_objects)
  set_property(GLOBAL APPEND PROPERTY TAVO_AREA_LIBS ${ARG_LIBS})
endfunction()

# Every test runs in a fresh home of its own (see tests/support/in-private-home.sh).
set(TAVO_PRIVATE_HOME_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tests/support/in-private-home.sh)

# A QtTest executable registered with ctest.
# Usage: tavo_test(<name> SOURCES <files> [LIBS <libs>] [LABELS <labels>] [TIMEOUT <s>] [ENV <k=v>...])
function(tavo_test name)
  # XVFB <width>x<height>: the test gets a private X server of that size, so no other
  # test's window covers what it grabs.
  cmake_parse_arguments(ARG "" "TIMEOUT;XVFB" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  # Helper sources under tests/ (every .cpp after the test's own first one) are compiled
  # once, into an object library of their own with their header, for every test using them.
  set(_sources ${ARG_SOURCES})
  set(_kits)
  set(_dirs)
  set(_first TRUE)
  foreach(_s ${ARG_SOURCES})
    get_filename_component(_abs ${_s} ABSOLUTE)
    get_filename_component(_dir ${_abs} DIRECTORY)
    list(APPEND _dirs ${_dir})
  endforeach()
  foreach(_s ${ARG_SOURCES})
    get_filename_component(_abs ${_s} ABSOLUTE)
    get_filename_component(_n ${_s} NAME_WE)
    get_filename_component(_e ${_s} EXT)
    if(NOT _e STREQUAL ".cpp")
      continue()
    endif()
    if(_first OR NOT _abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      set(_first FALSE)
      continue()
    endif()
    get_filename_component(_dir ${_abs} DIRECTORY)
    string(REPLACE "${CMAKE_SOURCE_DIR}" "" _rel "${_dir}")
    string(MAKE_C_IDENTIFIER "tavo_kit${_rel}_${_n}" _kit)
    list(REMOVE_ITEM _sources ${_s} ${_abs} ${_dir}/${_n}.h ${_n}.h)
    if(NOT TARGET ${_kit})
      set(_kit_src ${_abs})
      if(EXISTS ${_dir}/${_n}.h)
        list(APPEND _kit_src ${_dir}/${_n}.h)
      endif()
      add_library(${_kit} OBJECT ${_kit_src})
      target_include_directories(${_kit} PRIVATE ${_dirs})
      target_link_libraries(${_kit} PUBLIC tavo_testsupport Qt5::Test ${ARG_LIBS})
    endif()
    list(APPEND _kits ${_kit})
  endforeach()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${_kits} tavo_testsupport Qt5::Test ${ARG_LIBS})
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
