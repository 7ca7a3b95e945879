# Rooms: each folder of the source tree is a room whose headers the build lays out in two
# faces, so that what a room keeps to itself cannot be included from outside it.
#
#   sdts_room(<room> PUBLIC <header>... [USES <room>...])
#
# makes two INTERFACE targets for the headers of the current folder:
#   <room>::headers    its public headers (those listed), for the room's own code and for
#                      everything that links it; with the faces of the USES rooms, whose
#                      headers the public ones include
#   <room>::internals  its other headers, for the room's own code alone (and the tests of the
#                      room, which link it by name)
# Every header is included by its path from the source root ("engine/cog/CogWriter.h"), but the
# source root is on no include path: each face is a tree of symbolic links to the headers, under
# build/rooms/<room>/public and build/rooms/<room>/internal, holding only that face's headers.
# A source that includes another room's internal header therefore fails to compile ("No such
# file"), and so does a public header that includes an internal one, once a neighbour includes
# it. The room's code target links `PUBLIC <room>::headers PRIVATE <room>::internals`.
# The rooms, bottom up: a room's sources include only its own headers and those of the rooms
# listed before it, and no two rooms include each other. This list is the one statement of the
# order: sdts_room() refuses a folder that is not in it and a USES room listed after its user,
# and tests/rooms/ reads every include of the tree against it (include_graph.py).
set(SDTS_ROOMS
  base iso8211 sdts sdts/writer
  engine/warp engine engine/grid engine/cog engine/crs engine/services engine/mosaic engine/batch
  engine/gdal
  host plugin
  tools/base tools/input tools/display tools/staging tools/commands tools
  fuzz bench)

function(sdts_room room)
  cmake_parse_arguments(PARSE_ARGV 1 ROOM "" "" "PUBLIC;USES")
  if(ROOM_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sdts_room(${room}): unexpected arguments ${ROOM_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(FIND SDTS_ROOMS ${folder} level)
  if(level LESS 0)
    message(FATAL_ERROR "sdts_room(${room}): ${folder}/ is not in SDTS_ROOMS (cmake/Rooms.cmake)")
  endif()
  set_property(GLOBAL PROPERTY SDTS_ROOM_LEVEL_${room} ${level})
  foreach(used IN LISTS ROOM_USES)
    get_property(usedLevel GLOBAL PROPERTY SDTS_ROOM_LEVEL_${used})
    if(usedLevel STREQUAL "" OR NOT usedLevel LESS level)
      message(FATAL_ERROR "sdts_room(${room}): uses ${used}, which is no room below ${folder}/")
    endif()
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS ROOM_PUBLIC)
    if(NOT header IN_LIST headers)
      message(FATAL_ERROR "sdts_room(${room}): ${folder}/${header} does not exist")
    endif()
  endforeach()

  set(tree ${CMAKE_BINARY_DIR}/rooms/${room})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree}/public/${folder} ${tree}/internal/${folder})
  foreach(header IN LISTS headers)
    if(header IN_LIST ROOM_PUBLIC)
      set(face public)
    else()
      set(face internal)
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${tree}/${face}/${folder}/${header}
         SYMBOLIC)
  endforeach()

  add_library(${room}_headers INTERFACE)
  add_library(${room}::headers ALIAS ${room}_headers)
  target_include_directories(${room}_headers INTERFACE $<BUILD_INTERFACE:${tree}/public>)
  foreach(used IN LISTS ROOM_USES)
    target_link_libraries(${room}_headers INTERFACE ${used}::headers)
  endforeach()

  add_library(${room}_internals INTERFACE)
  add_library(${room}::internals ALIAS ${room}_internals)
  target_include_directories(${room}_internals INTERFACE $<BUILD_INTERFACE:${tree}/internal>)
  target_link_libraries(${room}_internals INTERFACE ${room}::headers)
endfunction()
