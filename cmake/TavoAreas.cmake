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

# Tests of one folder under tests/ are compiled together, in unity batches, into one
# program, tavo_tests_<folder>, whose first argument names the test to run (see
# tests/support/testmain.h). A test file that ends in TAVO_TEST_MAIN/TAVO_TEST_GUILESS_MAIN
# joins it unless tavo_test says STANDALONE (its program is started by name elsewhere) or
# -DTAVO_TEST_BUNDLES=OFF; a file with a main() of its own is always a program of its own.
# The target <name> then stays as a placeholder: what the folder's list file sets on it
# (include folders, definitions, links, dependencies) goes to the folder's program.
option(TAVO_TEST_BUNDLES "Compile the tests of a folder into one program" ON)
set(TAVO_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Test files per unity batch of a test program")

function(_tavo_test_bundle out)
  get_filename_component(_area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_bundle tavo_tests_${_area})
  if(NOT TARGET tavo_testbundle_main)
    # The registry and main() of every test program, compiled once.
    add_library(tavo_testbundle_main OBJECT ${CMAKE_SOURCE_DIR}/tests/support/testbundlemain.cpp)
    target_compile_definitions(tavo_testbundle_main PUBLIC TAVO_TEST_BUNDLE)
    target_link_libraries(tavo_testbundle_main PUBLIC tavo_testsupport Qt5::Test)
    set_target_properties(tavo_testbundle_main PROPERTIES AUTOMOC OFF)
  endif()
  if(NOT TARGET ${_bundle})
    add_executable(${_bundle})
    target_link_libraries(${_bundle} PRIVATE tavo_testbundle_main)
    set_target_properties(${_bundle} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${TAVO_TEST_UNITY_BATCH_SIZE})
    set_property(GLOBAL APPEND PROPERTY TAVO_TEST_BUNDLES ${_bundle})
  endif()
  set(${out} ${_bundle} PARENT_SCOPE)
endfunction()

# Gives each folder's test program what its tests' placeholders were given.
function(tavo_finish_test_bundles)
  get_property(_bundles GLOBAL PROPERTY TAVO_TEST_BUNDLES)
  set(_map)
  foreach(_b ${_bundles})
    get_target_property(_members ${_b} TAVO_TEST_MEMBERS)
    # Definitions are compared within one program only.
    set(_keys)
    foreach(_m ${_members})
      foreach(_p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS
                 LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
        get_target_property(_v ${_m} ${_p})
        if(NOT _v)
          continue()
        endif()
        if(_p STREQUAL "INCLUDE_DIRECTORIES")
          target_include_directories(${_b} PRIVATE ${_v})
        elseif(_p STREQUAL "COMPILE_DEFINITIONS")
          foreach(_d ${_v})
            string(REGEX REPLACE "=.*" "" _key "${_d}")
            if(DEFINED _def_${_key} AND NOT "${_def_${_key}}" STREQUAL "${_d}")
              message(FATAL_ERROR "${_m}: ${_key} is defined otherwise by another test of ${_b}; "
                                  "give one of them STANDALONE")
            endif()
            set(_def_${_key} "${_d}")
            list(APPEND _keys ${_key})
          endforeach()
          target_compile_definitions(${_b} PRIVATE ${_v})
        elseif(_p MATCHES "_OPTIONS$")
          # Options every target of the folder has are the program's own as well.
          get_target_property(_dir ${_m} SOURCE_DIR)
          get_directory_property(_common DIRECTORY ${_dir} ${_p})
          if(_common)
            list(REMOVE_ITEM _v ${_common})
          endif()
          if(_v)
            message(FATAL_ERROR "${_m}: ${_p} of one test need STANDALONE")
          endif()
        elseif(_p STREQUAL "LINK_LIBRARIES")
          target_link_libraries(${_b} PRIVATE ${_v})
        else()
          add_dependencies(${_b} ${_v})
        endif()
      endforeach()
    endforeach()
    foreach(_k ${_keys})
      unset(_def_${_k})
    endforeach()
    foreach(_m ${_members})
      string(APPEND _map "${_m} ${_b}\n")
    endforeach()
  endforeach()
  # scripts/build.sh builds a test named as a target through the program that holds it.
  file(WRITE ${CMAKE_BINARY_DIR}/test-programs.txt "${_map}")
endfunction()

# A QtTest test registered with ctest.
# Usage: tavo_test(<name> SOURCES <files> [LIBS <libs>] [LABELS <labels>] [TIMEOUT <s>]
#                  [ENV <k=v>...] [XVFB <w>x<h>] [STANDALONE] [SEPARATE])
# SEPARATE: in the folder's program the file is compiled on its own, outside the unity
# batches (its file-local names clash with another test's).
function(tavo_test name)
  # XVFB <width>x<height>: the test gets a private X server of that size, so no other
  # test's window covers what it grabs.
  # DESKTOP <width>x<height>: a private X server with a tray panel and, unless the test
  # sets its own session bus address, a private session bus with an unlocked keyring: a
  # test of the real program runs beside others instead of alone.
  cmake_parse_arguments(ARG "STANDALONE;SEPARATE" "TIMEOUT;XVFB;DESKTOP" "SOURCES;LIBS;LABELS;ENV"
                        ${ARGN})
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
  set(_bundled FALSE)
  if(TAVO_TEST_BUNDLES AND NOT ARG_STANDALONE)
    list(GET ARG_SOURCES 0 _main)
    get_filename_component(_main ${_main} ABSOLUTE)
    file(STRINGS ${_main} _registers REGEX "^TAVO_TEST_(GUILESS_)?MAIN\\(")
    if(_registers)
      set(_bundled TRUE)
    endif()
    # Program sources compiled into the test itself would replace the client's own for
    # every test of the folder: such a test keeps its own program.
    foreach(_s ${ARG_SOURCES})
      get_filename_component(_abs ${_s} ABSOLUTE)
      if(_abs MATCHES "\\.cpp$" AND NOT _abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
        set(_bundled FALSE)
      endif()
    endforeach()
  endif()
  if(_bundled)
    _tavo_test_bundle(_bundle)
    target_sources(${_bundle} PRIVATE ${_sources})
    if(ARG_SEPARATE)
      set_source_files_properties(${_main} TARGET_DIRECTORY ${_bundle}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    target_link_libraries(${_bundle} PRIVATE ${_kits} ${ARG_LIBS})
    set_property(TARGET ${_bundle} APPEND PROPERTY TAVO_TEST_MEMBERS ${name})
    set(_holder ${CMAKE_BINARY_DIR}/tests/tavo_test_placeholder.h)
    if(NOT EXISTS ${_holder})
      file(WRITE ${_holder} "// Placeholder of a test compiled into its folder's test program.\n")
    endif()
    add_library(${name} OBJECT ${_holder})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF AUTOUIC OFF
      AUTORCC OFF TAVO_NO_PCH ON EXCLUDE_FROM_ALL ON)
    # The program knows a test by its file's name (one file may serve several tests).
    get_filename_component(_file_name ${_main} NAME_WE)
    set(_program $<TARGET_FILE:${_bundle}> ${_file_name})
  else()
    add_executable(${name} ${_sources})
    target_link_libraries(${name} PRIVATE ${_kits} tavo_testsupport Qt5::Test ${ARG_LIBS})
    set(_program $<TARGET_FILE:${name}>)
  endif()
  set(wrapper)
  if(ARG_XVFB)
    set(wrapper ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh ${ARG_XVFB})
  endif()
  if(ARG_DESKTOP)
    set(wrapper ${CMAKE_SOURCE_DIR}/tests/support/with-xvfb.sh ${ARG_DESKTOP})
    list(APPEND ARG_ENV TAVO_XVFB_TRAY=1)
    if(NOT "${ARG_ENV}" MATCHES "DBUS_SESSION_BUS_ADDRESS")
      set(wrapper ${CMAKE_SOURCE_DIR}/tests/support/with-keyring.sh
                  ${CMAKE_CURRENT_BINARY_DIR}/${name}.home/.keyring ${wrapper})
    endif()
  endif()
  add_test(NAME ${name}
           COMMAND ${TAVO_PRIVATE_HOME_RUNNER} ${CMAKE_CURRENT_BINARY_DIR}/${name}.home
                   ${wrapper} ${_program})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # Slower builds (the sanitizers) give every test proportionally more time.
  if(TAVO_TEST_TIMEOUT_SCALE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * ${TAVO_TEST_TIMEOUT_SCALE}")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # QtTest's watchdog of this Qt can miss the end of a row when the next one begins at once,
  # and then times the rows after it as one: a run of many short rows past 300 s is ended as
  # one row that hung. ctest's limit above bounds the test; the watchdog gets the same.
  if(NOT "${ARG_ENV}" MATCHES "QTEST_FUNCTION_TIMEOUT")
    math(EXPR _watchdog_ms "${ARG_TIMEOUT} * 1000")
    list(APPEND ARG_ENV QTEST_FUNCTION_TIMEOUT=${_watchdog_ms})
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
