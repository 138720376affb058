# Precompiled headers shared by every target of the build.
#
# Three headers in cmake/pch/ are each compiled once, by a small carrier library, and
# every other target reuses one of them (REUSE_FROM). GCC only accepts a precompiled
# header where each macro it was built with is defined the same way and no macro it
# tests is defined differently, so the carriers define as little as they can:
#   tavo_pch_code       program code (areas, the program, helper programs)
#   tavo_pch_test       tests that link Qt Widgets (the test framework tests QT_GUI_LIB,
#                       QT_WIDGETS_LIB and QT_NETWORK_LIB)
#   tavo_pch_test_core  tests with neither Qt Gui nor Qt Widgets
# tavo_precompile_headers() runs once at the end of the top-level list file and gives
# every C++ target that links QtCore the header that fits it (and test code its
# compile options, below), so new areas, tests and helper programs get them without
# doing anything. A target opts out with the target
# property TAVO_NO_PCH; targets built with their own sanitizer or optimisation options
# are left out as well. -DTAVO_PCH=OFF builds without any (e.g. to check includes).
option(TAVO_PCH "Use precompiled headers" ON)

set(_tavo_pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)

# Test code (what links QtTest or lives under tests/) is built with -O1 -g1 outside Debug
# builds (a header built with -O2 -g serves it as well): that
# roughly halves the code generation that dominates a test file, while the areas under
# test keep the program's own flags. Line tables still give file:line in backtraces.
set(_tavo_test_options "$<$<NOT:$<CONFIG:Debug>>:-O1;-g1>")

function(_tavo_pch_carrier name header)
  set(_src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${_src} CONTENT "// Carrier of the precompiled header ${header}.\n")
  add_library(${name} STATIC ${_src})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF TAVO_NO_PCH ON)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_precompile_headers(${name} PRIVATE ${_tavo_pch_dir}/${header})
endfunction()

if(TAVO_PCH)
  # The program code's header sees the Gui, Widgets and Network headers without
  # defining their QT_*_LIB macros, so targets without those modules can reuse it.
  _tavo_pch_carrier(tavo_pch_code tavo_pch.h Qt5::Core)
  foreach(_m Gui Widgets Network)
    target_include_directories(tavo_pch_code SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt5::${_m},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  _tavo_pch_carrier(tavo_pch_test tavo_pch_test.h Qt5::Widgets Qt5::Network Qt5::Test)
  _tavo_pch_carrier(tavo_pch_test_core tavo_pch_test_core.h Qt5::Network Qt5::Test)
  foreach(_c tavo_pch_test tavo_pch_test_core)
    target_compile_options(${_c} PRIVATE "${_tavo_test_options}")
  endforeach()
endif()

# Whether target `target` links `item`, directly or through what its links link.
function(_tavo_links target item out)
  set(_seen)
  set(_todo ${target})
  set(_found FALSE)
  while(_todo)
    list(POP_FRONT _todo _t)
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t STREQUAL item)
      set(_found TRUE)
      break()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_links)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND _t STREQUAL target)
      get_target_property(_links ${_t} LINK_LIBRARIES)
    endif()
    get_target_property(_ilinks ${_t} INTERFACE_LINK_LIBRARIES)
    foreach(_l ${_links} ${_ilinks})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(TARGET ${_l})
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(_tavo_pch_target target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(_imported ${target} IMPORTED)
  get_target_property(_skip ${target} TAVO_NO_PCH)
  if(_imported OR _skip)
    return()
  endif()
  # Targets built with their own code-generation options keep them, without a shared header.
  # Options every target inherits from the top directory (a sanitizer build) are the
  # carriers' own as well and do not count.
  get_target_property(_opts ${target} COMPILE_OPTIONS)
  get_directory_property(_common DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  if(_opts AND _common)
    list(REMOVE_ITEM _opts ${_common})
  endif()
  if(_opts AND "${_opts}" MATCHES "-fsanitize|-O[0-9gs]|-g[0-9]")
    return()
  endif()
  _tavo_links(${target} Qt5::Core _core)
  if(NOT _core)
    return()
  endif()
  _tavo_links(${target} Qt5::Test _test)
  _tavo_links(${target} Qt5::Widgets _widgets)
  _tavo_links(${target} Qt5::Gui _gui)
  get_target_property(_dir ${target} SOURCE_DIR)
  string(FIND "${_dir}/" "${CMAKE_SOURCE_DIR}/tests/" _in_tests)
  if(_test OR _in_tests EQUAL 0)
    target_compile_options(${target} PRIVATE "${_tavo_test_options}")
  endif()
  set(_carrier)
  if(_test)
    if(_widgets)
      set(_carrier tavo_pch_test)
    elseif(NOT _gui)
      set(_carrier tavo_pch_test_core)
    endif()
  else()
    set(_carrier tavo_pch_code)
  endif()
  get_target_property(_disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(NOT TAVO_PCH OR NOT _carrier OR _disabled)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_carrier})
  # The carriers are C++ only: C sources of a mixed target compile without a header.
  get_target_property(_sources ${target} SOURCES)
  foreach(_s ${_sources})
    if(_s MATCHES "\\.c$")
      set_source_files_properties(${_s} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  # An executable's moc collection is nearly always empty (tests include their .moc):
  # loading the header would cost more than compiling it.
  if(_type STREQUAL "EXECUTABLE")
    get_target_property(_bin ${target} BINARY_DIR)
    set_source_files_properties(${_bin}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

function(_tavo_pch_directory dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    _tavo_pch_target(${_t})
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d ${_subdirs})
    _tavo_pch_directory(${_d})
  endforeach()
endfunction()

function(tavo_precompile_headers)
  _tavo_pch_directory(${CMAKE_SOURCE_DIR})
endfunction()
