# GameLayers: the order of the source folders, and the check that every include follows it.
# A folder may include its own headers and those of the folders before it in the order, never
# one after it: so the game's folders depend in one direction, and the engine (platform)
# includes no game header. Run as a script:
#   cmake -DROOT=<a src folder> -P cmake/GameLayers.cmake
# It fails, naming each file, line and the two folders, when an include goes the wrong way or
# a folder of ROOT is not in the order.

set(TS_LAYERS platform common ads battle enemies vehicle frontend)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "GameLayers: ROOT must name a source folder (got '${ROOT}')")
endif()

set(problems "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  list(FIND TS_LAYERS "${folder}" rank)
  if(rank EQUAL -1)
    list(APPEND problems "src/${folder}/ is not in the layer order (cmake/GameLayers.cmake)")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "\"([^/\"]+)/")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      list(FIND TS_LAYERS "${target}" target_rank)
      if(target_rank GREATER rank)
        string(STRIP "${line}" line)
        list(APPEND problems "src/${file}: ${line}: ${folder}/ may not include ${target}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the layer order (${TS_LAYERS}):\n  ${text}")
endif()
message(STATUS "Includes follow the layer order: ${TS_LAYERS}")
