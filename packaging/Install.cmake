# What `cmake --install build [--prefix P]` puts under P, and the two Debian packages made from
# it (`cpack` in build/), each file by the package that holds it (LIBDIR: lib/x86_64-linux-gnu,
# Debian's multiarch directory, on any prefix):
#   sdts-import (component runtime)
#     bin/sdts-import                          finds the libraries through its run path
#     LIBDIR/libImportSDTS.so.1 (and the rest of SDTS_SHARED_LIBRARIES, with soname and version)
#     share/man/man1/sdts-import.1.gz          made from the program's own --help at build time
#     share/bash-completion/completions/sdts-import
#     share/qgis/python/plugins/sdts_import/   the QGIS plugin (qgis/CMakeLists.txt)
#     share/doc/sdts-import/                   copyright, changelog.gz
#     share/lintian/overrides/sdts-import      the lintian tags explained rather than fixed
#   libimportsdts-dev (component development)
#     include/importsdts/ImportSDTSExports.h   the exported functions, and sio_Exception.h, the
#                                              type they throw
#     LIBDIR/libImportSDTS.so (and the other libraries' links)
#     LIBDIR/pkgconfig/importsdts.pc           c++ x.cpp $(pkg-config --cflags --libs importsdts)
#     share/doc/libimportsdts-dev/             copyright, changelog.gz, examples/read_transfer.cpp
#
# Debian's multiarch directory whatever the prefix: /usr/local/lib/x86_64-linux-gnu is on the
# loader's and pkg-config's paths as /usr/lib/x86_64-linux-gnu is, and the packages, made from
# this install, need it under /usr (GNUInstallDirs picks it for /usr alone). Chosen once per
# build tree: a CMAKE_INSTALL_LIBDIR given on the command line is kept, and a tree configured
# before takes it in place of GNUInstallDirs' own "lib".
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND NOT SDTS_LIBDIR_CHOSEN)
  get_property(libdir_help CACHE CMAKE_INSTALL_LIBDIR PROPERTY HELPSTRING)
  if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR
     (CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND libdir_help STREQUAL "Object code libraries (lib)"))
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
        CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})" FORCE)
  endif()
  set(SDTS_LIBDIR_CHOSEN ON CACHE INTERNAL "CMAKE_INSTALL_LIBDIR was given its default")
endif()
include(GNUInstallDirs)

# The project's shared libraries. They are installed together into one directory, each
# finding the others there through its run path, and packaged from this list alone: a library
# added here is installed, found, packaged and checked (tests/install) like the rest.
set(SDTS_SHARED_LIBRARIES ImportSDTS ZlHost ZlHostGdal)
set_target_properties(${SDTS_SHARED_LIBRARIES} PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "\$ORIGIN")
file(RELATIVE_PATH SDTS_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(sdts-import PROPERTIES INSTALL_RPATH "\$ORIGIN/${SDTS_BIN_TO_LIB}")

install(TARGETS sdts-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS ${SDTS_SHARED_LIBRARIES}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development)

# The exported functions' header needs nothing of the project; sio_Exception.h is there for
# the callers that catch what ReadLeaderFromSDTS and the cell readers throw.
install(FILES ${PROJECT_SOURCE_DIR}/sdts/ImportSDTSExports.h
              ${PROJECT_SOURCE_DIR}/iso8211/sio_Exception.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/importsdts COMPONENT development)

# The pkg-config file names the prefix installed into, written when installing (a package's
# is /usr): its flags are then plain paths, and none for the compiler's own directories
# (-I/usr/include/importsdts -lImportSDTS from the package). A tree moved elsewhere takes
# `pkg-config --define-variable=prefix=NEW`. The file is configured twice: here, and with the
# prefix when installing (WritePkgConfig.cmake).
set(SDTS_PC_PREFIX "@prefix@")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(SDTS_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(SDTS_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/importsdts.pc.in ${CMAKE_BINARY_DIR}/importsdts.pc.in
               @ONLY)
install(CODE "set(pc_template \"${CMAKE_BINARY_DIR}/importsdts.pc.in\")
              set(pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")" COMPONENT development)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WritePkgConfig.cmake COMPONENT development)

# Debian wants manual pages, changelogs and the like compressed at the highest level, without
# a time stamp (so the same sources give the same package).
find_program(GZIP gzip REQUIRED)

# The man page, made from the built program's --help whenever the program changes.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
set(SDTS_MAN_PAGE ${CMAKE_BINARY_DIR}/man/sdts-import.1)
add_custom_command(
  OUTPUT ${SDTS_MAN_PAGE} ${SDTS_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/manpage.py $<TARGET_FILE:sdts-import>
          ${HELP2MAN} ${SDTS_MAN_PAGE}
  COMMAND ${GZIP} -9nkf ${SDTS_MAN_PAGE}
  DEPENDS sdts-import ${CMAKE_CURRENT_LIST_DIR}/manpage.py
  COMMENT "Man page sdts-import.1 from the program's help"
  VERBATIM)
add_custom_target(man-page ALL DEPENDS ${SDTS_MAN_PAGE}.gz)
install(FILES ${SDTS_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/sdts-import.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sdts-import
        COMPONENT runtime)

# The Debian packages: the program with the libraries (sdts-import), and what building
# against libImportSDTS needs (libimportsdts-dev). `apt install ./sdts-import_*.deb`.
set(SDTS_RUNTIME_PACKAGE sdts-import)
set(SDTS_DEVELOPMENT_PACKAGE libimportsdts-dev)

# The changelog's newest entry is this version: a release names both.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${SDTS_RUNTIME_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_top}\", not with an entry "
                      "for ${SDTS_RUNTIME_PACKAGE} ${PROJECT_VERSION}")
endif()
set(SDTS_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${SDTS_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${SDTS_CHANGELOG}
  COMMAND ${GZIP} -9nf ${SDTS_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${SDTS_CHANGELOG}.gz)

# Each package's documentation directory: the copyright file and the changelog, which Debian
# asks of every package, and the library's example with the headers.
foreach(component runtime development)
  string(TOUPPER ${component} upper)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${SDTS_${upper}_PACKAGE})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${SDTS_CHANGELOG}.gz
          DESTINATION ${docdir} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/read_transfer.cpp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${SDTS_DEVELOPMENT_PACKAGE}/examples
        COMPONENT development)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${SDTS_RUNTIME_PACKAGE}
        COMPONENT runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_PACKAGE_NAME ${SDTS_RUNTIME_PACKAGE})
set(CPACK_PACKAGE_VENDOR "sdts-import")
set(CPACK_PACKAGE_CONTACT
    "sdts-import maintainers <maintainers@users.noreply.c-seed-5944e486.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${SDTS_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS bash-completion)
# The plugin under share/qgis needs QGIS, which the program does not.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "qgis, python3-qgis")
# The shlibs file: the program's needs of the package's own libraries are met by the package
# (dpkg-shlibdeps), and other packages built against them depend on this version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The loader's cache is refreshed by the ldconfig trigger, as Debian does it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/triggers)
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "imports USGS SDTS raster DEM transfers into cloud-optimised GeoTIFFs\n"
  "sdts-import reads the digital elevation models the USGS delivered as SDTS\n"
  "raster transfers (directories or archives of ISO 8211 .DDF module files) and\n"
  "writes them as cloud-optimised GeoTIFFs, one by one, in batches or as\n"
  "mosaics, optionally reprojected, with their heights in metres or US survey\n"
  "feet and on NAVD 1988 where asked.\n"
  "\n"
  "The package holds the program, its shared libraries (among them\n"
  "libImportSDTS, whose C functions read a transfer's raster header and cells),\n"
  "its manual page, bash completion and a QGIS plugin whose Processing\n"
  "algorithms run the program.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${SDTS_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "development files for libImportSDTS, the SDTS raster DEM reader\n"
  "libImportSDTS exports C functions that read the raster header of a USGS SDTS\n"
  "raster transfer (grid size, extent, cell size, coordinate system, elevation\n"
  "range, unit and void values, cell format) and its cells, a block of rows or\n"
  "the whole grid, into arrays of 8-bit, 16-bit or 32-bit integers or of 32-bit\n"
  "or 64-bit floating-point values.\n"
  "\n"
  "The package holds the header of those functions, the header of the exception\n"
  "they throw, the pkg-config file importsdts, the libraries' unversioned links\n"
  "and an example program.")
include(CPack)
