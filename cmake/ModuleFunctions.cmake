# How the module map (cmake/ModuleMap.cmake) is declared and read: the declaring functions
# record properties, the reading functions answer the builds' and the check's questions.
include_guard(GLOBAL)

# ts_module(NAME DIRS DIR... [FILES FILE...] [DEPS MODULE...] [WINDOW_DEPS MODULE...]
#           [USES PACKAGE...] [PRIVATE PACKAGE...] [WINDOW])
#   DIRS      folders under src/ whose .cpp files make the module (not their subfolders)
#   FILES     only these .cpp files of the one folder; the folder's main module (the one
#             declared without FILES) gets the others. A header belongs to the module of the
#             .cpp of the same name, else to its folder's main module.
#   DEPS      modules whose headers this one includes, and whose code it calls
#   WINDOW_DEPS  the same, for code built only with the window (#ifdef TS_WINDOW)
#   USES      packages its headers expose to every module that uses it
#   PRIVATE   packages only its own .cpp files include
#   WINDOW    a window back end: built only with TS_WINDOW
#
# ts_package(TARGET HEADER_REGEX): the headers by which the check knows a package's use.
# ts_test_folder(DIR MODULE... [PACKAGES PACKAGE...] [WINDOW] [NORMAL_ONLY]
#                [WINDOW_FILES FILE... WINDOW_MODULES MODULE... WINDOW_PACKAGES PACKAGE...]):
#   the test folder tests/DIR links these modules and what they depend on, and the packages
#   its tests include themselves; WINDOW: only with TS_WINDOW; NORMAL_ONLY: not in the
#   sanitizer build; WINDOW_FILES: its tests of a window back end, built (with WINDOW_MODULES
#   and WINDOW_PACKAGES) only with TS_WINDOW. Every folder of tests/ that holds .cpp files
#   must be here.
# ts_layers(DIR...): the order of the folders of src/ that sit above the engine, lowest first.
#   A file of one of them includes headers of its own folder, of the engine and of the folders
#   before it, never of one after it; every folder of src/ but platform must be listed.

function(ts_module name)
  cmake_parse_arguments(M "WINDOW" "" "DIRS;FILES;DEPS;WINDOW_DEPS;USES;PRIVATE" ${ARGN})
  if(M_UNPARSED_ARGUMENTS OR NOT M_DIRS)
    message(FATAL_ERROR "ts_module(${name}): DIRS and known keywords only (got: ${M_UNPARSED_ARGUMENTS})")
  endif()
  list(LENGTH M_DIRS ndirs)
  if(M_FILES AND NOT ndirs EQUAL 1)
    message(FATAL_ERROR "ts_module(${name}): FILES needs exactly one folder")
  endif()
  set_property(GLOBAL APPEND PROPERTY TS_MODULES ${name})
  foreach(key DIRS FILES DEPS WINDOW_DEPS USES PRIVATE WINDOW)
    set_property(GLOBAL PROPERTY TS_MODULE_${name}_${key} "${M_${key}}")
  endforeach()
  if(M_FILES)
    foreach(f ${M_FILES})
      set_property(GLOBAL APPEND PROPERTY TS_CLAIMED_${M_DIRS} ${f})
      get_filename_component(stem ${f} NAME_WE)
      set_property(GLOBAL PROPERTY TS_OWNER_${M_DIRS}/${stem} ${name})
    endforeach()
  else()
    foreach(d ${M_DIRS})
      set_property(GLOBAL PROPERTY TS_MAIN_${d} ${name})
    endforeach()
  endif()
endfunction()

function(ts_package target regex)
  set_property(GLOBAL APPEND PROPERTY TS_PACKAGES ${target})
  set_property(GLOBAL PROPERTY TS_PACKAGE_${target} "${regex}")
endfunction()

function(ts_layers)
  set_property(GLOBAL PROPERTY TS_LAYERS "${ARGN}")
endfunction()

function(ts_test_folder dir)
  cmake_parse_arguments(T "WINDOW;NORMAL_ONLY" "" "PACKAGES;WINDOW_FILES;WINDOW_MODULES;WINDOW_PACKAGES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TS_TEST_FOLDERS ${dir})
  set_property(GLOBAL PROPERTY TS_TEST_${dir}_MODULES "${T_UNPARSED_ARGUMENTS}")
  foreach(key PACKAGES WINDOW NORMAL_ONLY WINDOW_FILES WINDOW_MODULES WINDOW_PACKAGES)
    set_property(GLOBAL PROPERTY TS_TEST_${dir}_${key} "${T_${key}}")
  endforeach()
endfunction()

# ts_module_get(NAME KEY OUT): one of the declaration's lists.
function(ts_module_get name key out)
  get_property(v GLOBAL PROPERTY TS_MODULE_${name}_${key})
  set(${out} "${v}" PARENT_SCOPE)
endfunction()

# ts_module_sources(NAME ROOT OUT): the module's .cpp files, absolute, ROOT being the source tree.
function(ts_module_sources name root out)
  ts_module_get(${name} DIRS dirs)
  ts_module_get(${name} FILES files)
  set(srcs "")
  if(files)
    foreach(f ${files})
      list(APPEND srcs ${root}/src/${dirs}/${f})
    endforeach()
  else()
    foreach(d ${dirs})
      if(CMAKE_SCRIPT_MODE_FILE)
        file(GLOB found ${root}/src/${d}/*.cpp)
      else()
        file(GLOB found CONFIGURE_DEPENDS ${root}/src/${d}/*.cpp)
      endif()
      get_property(claimed GLOBAL PROPERTY TS_CLAIMED_${d})
      foreach(f ${found})
        get_filename_component(fname ${f} NAME)
        if(NOT fname IN_LIST claimed)
          list(APPEND srcs ${f})
        endif()
      endforeach()
    endforeach()
  endif()
  list(SORT srcs)
  set(${out} "${srcs}" PARENT_SCOPE)
endfunction()

# ts_module_closure(NAME WINDOW OUT): the module and every module it depends on, dependencies
# after their users; WINDOW (ON/OFF) says whether WINDOW_DEPS count.
function(ts_module_closure name window out)
  set(result "")
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo m)
    if(m IN_LIST result)
      continue()
    endif()
    list(APPEND result ${m})
    ts_module_get(${m} DEPS deps)
    if(window)
      ts_module_get(${m} WINDOW_DEPS wdeps)
      list(APPEND deps ${wdeps})
    endif()
    list(APPEND todo ${deps})
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# ts_test_folders(ROOT OUT): the folders of ROOT/tests that hold .cpp files (relative to tests/),
# sorted. Stops configuring on a folder the map does not name, so a new test folder never
# links something by accident, and on a map entry whose folder holds no tests. Fixture folders
# are data, never tests.
function(ts_test_folders root out)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE srcs ${root}/tests/*.cpp)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/tests/*.cpp)
  endif()
  list(FILTER srcs EXCLUDE REGEX "/fixtures/")
  set(dirs "")
  foreach(f ${srcs})
    get_filename_component(d ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${root}/tests ${d})
    list(APPEND dirs ${rel})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  get_property(mapped GLOBAL PROPERTY TS_TEST_FOLDERS)
  foreach(d ${dirs})
    if(NOT d IN_LIST mapped)
      message(FATAL_ERROR "tests/${d} holds tests but the module map (cmake/ModuleMap.cmake) names no "
        "module for it: add ts_test_folder(${d} MODULE...) with the modules its tests use")
    endif()
  endforeach()
  foreach(d ${mapped})
    if(NOT d IN_LIST dirs)
      message(FATAL_ERROR "the module map (cmake/ModuleMap.cmake) names tests/${d}, which holds no tests")
    endif()
  endforeach()
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()

# ts_test_folder_get(DIR KEY OUT): one of a test folder's lists (MODULES, PACKAGES, WINDOW,
# NORMAL_ONLY, WINDOW_FILES, WINDOW_MODULES, WINDOW_PACKAGES).
function(ts_test_folder_get dir key out)
  get_property(v GLOBAL PROPERTY TS_TEST_${dir}_${key})
  set(${out} "${v}" PARENT_SCOPE)
endfunction()
