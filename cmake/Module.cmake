# brawnfire_module(<target> DIR <dir> [DEPS <targets...>])
# One library per folder; sources are picked up by glob so adding a file needs no CMake edit.
function(brawnfire_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${M_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${BRAWNFIRE_ROOT})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${BRAWNFIRE_ROOT})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# brawnfire_tests(<name> DIR <dir> DEPS <targets...>)
# One test executable per folder of tests/.
function(brawnfire_tests name)
  cmake_parse_arguments(T "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    BRAWNFIRE_CONTENT_DIR="${BRAWNFIRE_CONTENT_DIR}"
    BRAWNFIRE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRAWNFIRE_CONTENT_DIR=${BRAWNFIRE_CONTENT_DIR}")
endfunction()
