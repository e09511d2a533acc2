# The tests: one binary per folder of tests/, the module graph's checks and the scenario files.
# Included by CMakeLists.txt when TS_TESTS is on.
enable_testing()
include(GoogleTest)
# One test binary per folder of tests/ that holds .cpp files, linking the shared libraries of
# the modules the map gives the folder (and what they depend on): an engine folder's tests
# build without the rest, and a broken game file never stops them. Shared libraries are
# loaded whole, so every component of a linked module registers, referenced or not.
# tests/support holds header-only helpers.
if(TS_PCH)
  # The headers every test includes, parsed once for all test binaries: GoogleTest, the
  # standard library's common ones and the object model. Compiled as the tests are, so that
  # each test binary can reuse it.
  add_library(ts_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(ts_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(ts_test_pch PRIVATE TS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(ts_test_pch PRIVATE ${TS_TEST_COMPILE_OPTIONS})
  target_link_libraries(ts_test_pch PRIVATE glm::glm GTest::gtest GTest::gmock)
  target_precompile_headers(ts_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional> <string>
    <vector> "${PROJECT_SOURCE_DIR}/src/platform/core/World.h")
endif()
ts_test_folders(${PROJECT_SOURCE_DIR} test_dirs)
foreach(rel ${test_dirs})
  ts_test_folder_get(${rel} MODULES mods)
  ts_test_folder_get(${rel} WINDOW window_only)
  ts_test_folder_get(${rel} NORMAL_ONLY normal_only)
  # Soaks, crash and bad-input runs prove the normal build; the sanitizer build skips them.
  if((normal_only AND TS_SANITIZE) OR (window_only AND NOT TS_WINDOW))
    continue()
  endif()
  string(REPLACE "/" "_" tname "test_${rel}")
  file(GLOB tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${rel}/*.cpp)
  ts_test_folder_get(${rel} PACKAGES packages)
  ts_test_folder_get(${rel} WINDOW_FILES window_files)
  if(TS_WINDOW)
    ts_test_folder_get(${rel} WINDOW_MODULES window_mods)
    ts_test_folder_get(${rel} WINDOW_PACKAGES window_packages)
    list(APPEND mods ${window_mods})
    list(APPEND packages ${window_packages})
  else()
    foreach(f ${window_files})
      list(REMOVE_ITEM tsrcs ${PROJECT_SOURCE_DIR}/tests/${rel}/${f})
    endforeach()
  endif()
  list(TRANSFORM mods APPEND _shared)
  add_executable(${tname} ${tsrcs})
  target_include_directories(${tname} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Tests, never the game, know where the source tree is.
  target_compile_definitions(${tname} PRIVATE TS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_compile_options(${tname} PRIVATE ${TS_TEST_COMPILE_OPTIONS})
  if(TS_PCH)
    target_precompile_headers(${tname} REUSE_FROM ts_test_pch)
  endif()
  target_link_options(${tname} PRIVATE LINKER:--no-as-needed)
  target_link_libraries(${tname} PRIVATE ${mods} ${packages} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${tname} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TS_BINARY=${CMAKE_BINARY_DIR}/treadstorm;TS_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-home/state")
endforeach()

# The includes of src/ against the module map, and that check itself on small source trees.
add_test(NAME build.module_graph
  COMMAND ${CMAKE_COMMAND} -DTS_ROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckModules.cmake)
add_test(NAME build.module_graph_cases
  COMMAND ${CMAKE_COMMAND} -DSCRATCH=${CMAKE_BINARY_DIR}/module-graph-cases -P ${PROJECT_SOURCE_DIR}/tests/cmake/CheckModulesTest.cmake)

# Scenario files under tests/e2e run against the real assets.
file(GLOB e2e_scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/*.scenario)
foreach(s ${e2e_scenarios})
  get_filename_component(sn ${s} NAME_WE)
  add_test(NAME e2e.${sn} COMMAND treadstorm scenario ${s} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endforeach()
