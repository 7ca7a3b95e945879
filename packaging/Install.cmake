# What `cmake --install build [--prefix P]` puts under P, and the Debian package made from it
# (`cpack -G DEB` in build/):
#   bin/sdts-import                           the program, finding the project's libraries
#                                             through its run path ($ORIGIN/../lib)
#   lib/libImportSDTS.so.1 (and the others)   the project's shared libraries, side by side
#   include/importsdts/ImportSDTSExports.h    the exported functions, and sio_Exception.h,
#                                             the type they throw
#   lib/pkgconfig/importsdts.pc               c++ use.cpp $(pkg-config --cflags --libs importsdts)
#   share/man/man1/sdts-import.1              made from the program's own --help at build time
#   share/bash-completion/completions/sdts-import
include(GNUInstallDirs)

# The project's shared libraries. They are installed together into one directory, each
# finding the others there through its run path, so a library added here is installed,
# found and packaged like the rest.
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

# The pkg-config file finds its prefix from its own place (${pcfiledir}), so it holds for any
# --prefix, the package and an unpacked copy alike.
file(RELATIVE_PATH SDTS_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" SDTS_PC_TO_PREFIX "${SDTS_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/importsdts.pc.in ${CMAKE_BINARY_DIR}/importsdts.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/importsdts.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The man page, made from the built program's --help whenever the program changes.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_program(HELP2MAN help2man REQUIRED)
set(SDTS_MAN_PAGE ${CMAKE_BINARY_DIR}/man/sdts-import.1)
add_custom_command(
  OUTPUT ${SDTS_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/manpage.py $<TARGET_FILE:sdts-import>
          ${HELP2MAN} ${SDTS_MAN_PAGE}
  DEPENDS sdts-import ${CMAKE_CURRENT_LIST_DIR}/manpage.py
  COMMENT "Man page sdts-import.1 from the program's help"
  VERBATIM)
add_custom_target(man-page ALL DEPENDS ${SDTS_MAN_PAGE})
install(FILES ${SDTS_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/sdts-import.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sdts-import
        COMPONENT runtime)

# The Debian package: what a plain install puts under /usr, depending on the Debian packages
# of the libraries it links (dpkg-shlibdeps); `apt install ./sdts-import_*.deb`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sdts-import)
set(CPACK_PACKAGE_VENDOR "sdts-import")
set(CPACK_PACKAGE_CONTACT "sdts-import developers <sdts-import@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "imports USGS SDTS raster DEM transfers into cloud-optimised GeoTIFFs")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "sdts-import reads USGS digital elevation models delivered as SDTS raster transfers "
    "(directories or archives of ISO 8211 .DDF module files) and writes them as "
    "cloud-optimised GeoTIFFs, one by one, in batches or as mosaics, optionally reprojected. "
    "The package also holds libImportSDTS, whose C functions read a transfer's raster header "
    "and cells, with its header and pkg-config file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries satisfy the program's needs of them.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
