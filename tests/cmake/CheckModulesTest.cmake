# The module graph's check (cmake/CheckModules.cmake) on small source trees, one per case: the
# base tree below with the case's files and map written over it, checked in a scratch folder,
# and the outcome and message compared with the case's.
#   cmake -DSCRATCH=FOLDER -P tests/cmake/CheckModulesTest.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckModules.cmake)
if(NOT SCRATCH)
  message(FATAL_ERROR "usage: cmake -DSCRATCH=FOLDER -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

# Two engine modules and the game; fixture folders of tests are data and never test folders.
set(base_files
  "src/platform/core/Core.h" "#pragma once"
  "src/platform/core/Core.cpp" "#include \"platform/core/Core.h\"\n#include <vector>"
  "src/platform/ui/Widget.h" "#pragma once\n#include \"platform/core/Core.h\""
  "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\""
  "src/battle/Rules.h" "#pragma once\n#include \"platform/ui/Widget.h\""
  "src/battle/Rules.cpp" "#include \"battle/Rules.h\"\n#include \"platform/core/Core.h\""
  "src/main.cpp" "#include \"battle/Rules.h\""
  "tests/core/CoreTest.cpp" "#include \"platform/core/Core.h\""
  "tests/core/fixtures/Sample.cpp" "// data")
set(base_map [[
ts_package(Json::Json "^json/")
ts_module(ts_core DIRS platform/core)
ts_module(ts_ui   DIRS platform/ui DEPS ts_core)
ts_module(ts_game DIRS battle DEPS ts_core ts_ui)
ts_test_folder(core ts_core)
]])

# case(NAME PASS|FAIL REGEX [MAP TEXT] [FILE PATH TEXT...]): the base tree, the case's files
# written over it and its map (the base map unless given); the check must end as OUTCOME with
# a message matching REGEX.
function(case name outcome regex)
  cmake_parse_arguments(C "" "MAP" "FILE" ${ARGN})
  set(root ${SCRATCH}/${name})
  file(REMOVE_RECURSE ${root})
  set(files ${base_files} ${C_FILE})
  list(LENGTH files n)
  math(EXPR last "${n} - 2")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET files ${i} path)
    list(GET files ${j} text)
    file(WRITE ${root}/${path} "${text}\n")
  endforeach()
  if(NOT DEFINED C_MAP)
    set(C_MAP "${base_map}")
  endif()
  file(WRITE ${root}/cmake/ModuleMap.cmake "${C_MAP}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTS_ROOT=${root} -P ${check}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\n]+" " " text "${out}${err}")
  if((outcome STREQUAL "PASS") EQUAL (rc EQUAL 0))
    if(text MATCHES "${regex}")
      message(STATUS "${name}: ${outcome}, as it should")
      return()
    endif()
    message(SEND_ERROR "${name}: the message does not match \"${regex}\": ${text}")
  else()
    message(SEND_ERROR "${name}: expected ${outcome}, the check exited ${rc}: ${text}")
  endif()
endfunction()

case(clean PASS "3 modules, 7 source files, 1 test folders: true to the map")

case(engine_includes_game_header FAIL
  "src/platform/ui/Widget.cpp includes the game's header battle/Rules.h: the engine \\(src/platform\\) never includes a game header"
  FILE "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\"\n#include \"battle/Rules.h\"")

case(engine_includes_game_header_by_relative_path FAIL
  "src/platform/core/Core.h includes the game's header battle/Rules.h"
  FILE "src/platform/core/Core.h" "#pragma once\n#include \"../../battle/Rules.h\"")

case(engine_includes_game_header_in_angle_brackets FAIL
  "src/platform/core/Core.cpp includes the game's header battle/Rules.h"
  FILE "src/platform/core/Core.cpp" "#include <battle/Rules.h>")

case(undeclared_module FAIL
  "ts_ui: src/platform/ui/Widget.h includes platform/core/Core.h of ts_core, which ts_ui does not declare"
  MAP "ts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)")

case(declared_module_never_included FAIL
  "ts_game declares ts_audio, but no file of ts_game includes a header of ts_audio"
  MAP "ts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_audio DIRS platform/audio DEPS ts_core)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui ts_audio)\nts_test_folder(core ts_core)"
  FILE "src/platform/audio/Mixer.cpp" "#include \"platform/core/Core.h\"")

case(undeclared_package FAIL
  "ts_ui: src/platform/ui/Widget.cpp includes a header of Json::Json, which neither ts_ui nor a module it uses declares"
  FILE "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\"\n#include <json/json.h>")

case(package_through_a_used_modules_header PASS "true to the map"
  MAP "ts_package(Json::Json \"^json/\")\nts_module(ts_core DIRS platform/core USES Json::Json)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)"
  FILE "src/platform/core/Core.h" "#pragma once\n#include <json/json.h>"
       "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\"\n#include <json/json.h>")

case(private_package_in_a_header FAIL
  "ts_core: the header src/platform/core/Core.h includes Json::Json, which ts_core declares PRIVATE, and src/[A-Za-z/]+\\.cpp of ts_[a-z]+ includes it"
  MAP "ts_package(Json::Json \"^json/\")\nts_module(ts_core DIRS platform/core PRIVATE Json::Json)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)"
  FILE "src/platform/core/Core.h" "#pragma once\n#include <json/json.h>"
       "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\"\n#include \"platform/core/Core.h\"")

# A module's private header (one that only the module's own files include) may use what the
# module keeps private: a split service's shared internals.
case(private_package_in_a_private_header PASS "true to the map"
  MAP "ts_package(Json::Json \"^json/\")\nts_module(ts_core DIRS platform/core PRIVATE Json::Json)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)"
  FILE "src/platform/core/CoreImpl.h" "#pragma once\n#include <json/json.h>"
       "src/platform/core/Core.cpp" "#include \"platform/core/Core.h\"\n#include \"platform/core/CoreImpl.h\"")

case(declared_package_never_included FAIL
  "ts_ui declares the package Json::Json, but no file of ts_ui includes its headers"
  MAP "ts_package(Json::Json \"^json/\")\nts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui DEPS ts_core USES Json::Json)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)")

case(back_end_files_are_a_module_of_their_own FAIL
  "ts_ui: src/platform/ui/Widget.cpp includes platform/ui/SdlTouch.h of ts_ui_sdl, which ts_ui does not declare"
  MAP "ts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_ui_sdl DIRS platform/ui FILES SdlTouch.cpp DEPS ts_ui)\nts_module(ts_game DIRS battle DEPS ts_core ts_ui)\nts_test_folder(core ts_core)"
  FILE "src/platform/ui/SdlTouch.h" "#pragma once\n#include \"platform/ui/Widget.h\""
       "src/platform/ui/SdlTouch.cpp" "#include \"platform/ui/SdlTouch.h\""
       "src/platform/ui/Widget.cpp" "#include \"platform/ui/Widget.h\"\n#include \"platform/ui/SdlTouch.h\"")

# The game's folders in layers: the vehicle above the battle.
set(layered_map "ts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_game DIRS battle vehicle DEPS ts_core ts_ui)\nts_layers(battle vehicle)\nts_test_folder(core ts_core)")
set(vehicle_files
  "src/vehicle/Tank.h" "#pragma once\n#include \"battle/Rules.h\""
  "src/vehicle/Tank.cpp" "#include \"vehicle/Tank.h\"\n#include \"platform/core/Core.h\"")

case(layers_followed PASS "true to the map" MAP "${layered_map}" FILE ${vehicle_files})

case(layer_includes_one_above FAIL
  "src/battle/Rules.cpp includes vehicle/Tank.h: battle/ comes before vehicle/ in the layers \\(battle, vehicle\\) and never includes it"
  MAP "${layered_map}"
  FILE ${vehicle_files} "src/battle/Rules.cpp" "#include \"battle/Rules.h\"\n#include \"platform/core/Core.h\"\n#include \"vehicle/Tank.h\"")

case(layer_includes_one_above_by_relative_path FAIL
  "src/battle/Rules.h includes vehicle/Tank.h: battle/ comes before vehicle/"
  MAP "${layered_map}"
  FILE ${vehicle_files} "src/battle/Rules.h" "#pragma once\n#include \"platform/ui/Widget.h\"\n#include \"../vehicle/Tank.h\"")

case(folder_in_no_layer FAIL
  "src/vehicle/ is in no layer: add it to ts_layers in the module map"
  MAP "ts_module(ts_core DIRS platform/core)\nts_module(ts_ui DIRS platform/ui DEPS ts_core)\nts_module(ts_game DIRS battle vehicle DEPS ts_core ts_ui)\nts_layers(battle)\nts_test_folder(core ts_core)"
  FILE ${vehicle_files})

case(source_of_no_module FAIL
  "src/platform/core/extra/More.cpp belongs to no module"
  FILE "src/platform/core/extra/More.cpp" "#include \"platform/core/Core.h\"")

case(unmapped_test_folder FAIL
  "tests/ui holds tests but the module map \\(cmake/ModuleMap.cmake\\) names no module for it"
  FILE "tests/ui/WidgetTest.cpp" "#include \"platform/ui/Widget.h\"")

case(map_names_a_test_folder_without_tests FAIL
  "the module map \\(cmake/ModuleMap.cmake\\) names tests/gone, which holds no tests"
  MAP "${base_map}ts_test_folder(gone ts_core)\n")
