# moc without include paths for every target with AUTOMOC (see moc-without-includes.sh.in).
# -DTAVO_MOC_INCLUDES=ON gives moc the include paths again.
option(TAVO_MOC_INCLUDES "Let moc read the headers a file includes" OFF)

function(_tavo_moc_directory dir wrapper)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_automoc ${_t} AUTOMOC)
    get_target_property(_exe ${_t} AUTOMOC_EXECUTABLE)
    if(_automoc AND NOT _exe)
      set_target_properties(${_t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d ${_subdirs})
    _tavo_moc_directory(${_d} ${wrapper})
  endforeach()
endfunction()

function(tavo_moc_without_includes)
  if(TAVO_MOC_INCLUDES)
    return()
  endif()
  get_target_property(TAVO_REAL_MOC Qt5::moc IMPORTED_LOCATION)
  set(_wrapper ${CMAKE_BINARY_DIR}/moc-without-includes.sh)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-without-includes.sh.in ${_wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
  _tavo_moc_directory(${CMAKE_SOURCE_DIR} ${_wrapper})
endfunction()
