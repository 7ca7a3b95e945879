# Run when installing (`cmake --install`, cpack): writes importsdts.pc from `pc_template` (the
# configured importsdts.pc.in) into the library directory `pc_libdir` of the prefix being
# installed into, that prefix standing in for @prefix@.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
if(NOT IS_ABSOLUTE "${pc_libdir}")
  set(pc_libdir "${prefix}/${pc_libdir}")
endif()
set(pc_file "$ENV{DESTDIR}${pc_libdir}/pkgconfig/importsdts.pc")
message(STATUS "Installing: ${pc_file}")
configure_file("${pc_template}" "${pc_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${pc_file}")
