# kerbside_module(<target> [DIRS dir...] [DEPS target...])
#
# Builds every .cpp directly in the room's folder (or in DIRS, relative to it)
# into a static library, and every .cpp under its tests/ folder into one test
# program registered with CTest. Files are globbed so that adding a source
# never means editing a CMakeLists shared with other rooms.
function(kerbside_module target)
  cmake_parse_arguments(ARG "PER_DIR_TESTS" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  # A room links only what is already defined: rooms listed before it and the
  # libraries found at the top. A misspelt or later name is an error here
  # rather than a link that silently never happens.
  foreach(dep IN LISTS ARG_DEPS ARG_TEST_DEPS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "kerbside_module(${target}): unknown dependency '${dep}'")
    endif()
  endforeach()
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "kerbside_module(${target}): no sources in ${ARG_DIRS}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(KERBSIDE_BUILD_TESTS AND ARG_PER_DIR_TESTS)
    # One test program per folder, so one area's tests never block another's.
    foreach(dir IN LISTS ARG_DIRS)
      file(GLOB dir_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp)
      if(dir_tests)
        string(REPLACE "/" "_" dir_name ${dir})
        set(t ${target}_${dir_name}_tests)
        add_executable(${t} ${dir_tests})
        target_compile_options(${t} PRIVATE -Wall -Wextra)
        target_link_libraries(${t} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock
                              GTest::gtest_main)
        gtest_discover_tests(${t} DISCOVERY_TIMEOUT 60
                             PROPERTIES ENVIRONMENT "KERBSIDE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
      endif()
    endforeach()
  elseif(KERBSIDE_BUILD_TESTS AND tests)
    add_executable(${target}_tests ${tests})
    target_compile_options(${target}_tests PRIVATE -Wall -Wextra)
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock
                          GTest::gtest_main)
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "KERBSIDE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
