# Compiler flags shared by every target of the project, and the helpers
# that register tests, benchmarks and fuzz targets.

add_library(nesu_flags INTERFACE)
target_compile_options(nesu_flags INTERFACE -Wall -Wextra)
target_compile_definitions(nesu_flags INTERFACE NESU_SOURCE_ROOT="${PROJECT_SOURCE_DIR}/")
if(NESU_WERROR)
  target_compile_options(nesu_flags INTERFACE -Werror)
endif()

if(NESU_SANITIZE AND NESU_TSAN)
  message(FATAL_ERROR "NESU_SANITIZE and NESU_TSAN cannot be combined")
endif()
if(NESU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(NESU_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(NESU_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NESU_FUZZ needs clang (CXX=clang++)")
  endif()
  # Every library is instrumented for coverage; the fuzz executables add
  # the libFuzzer main themselves. Undefined behaviour ends the run, so that
  # the fuzzer keeps it as a finding.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# nesu_add_library(name SOURCES... [DEPS libs...])
# A static library of one subsystem folder. Include paths are given from the
# project root, so code includes "lib/text.h", "dxdraw/surface.h", ...
function(nesu_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE nesu_flags)
endfunction()

# nesu_label_test_target(label targets...)
# Counts the programs among those that the tests of the label run; the
# target tests_<label> (tests/CMakeLists.txt) builds them, so a run of some
# labels builds no more than it runs.
function(nesu_label_test_target label)
  set_property(GLOBAL APPEND PROPERTY NESU_TEST_LABELS ${label})
  set_property(GLOBAL APPEND PROPERTY NESU_TEST_TARGETS_${label} ${ARGN})
endfunction()

# nesu_add_gtest(name LABEL label SOURCES... [DEPS libs...])
# One GoogleTest program; every test in it is registered with CTest and
# labelled with the folder it tests, so `ctest -L lib` runs one subsystem.
# The program's path is also written to gtest-programs/<name> in the build
# folder, for runs of each program as one whole process.
function(nesu_add_gtest name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/gtest-programs/${name} CONTENT "$<TARGET_FILE:${name}>\n")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock nesu_gtest_main nesu_flags)
  # A test counts as skipped only when it skipped itself (nesu_gtest_main
  # prints the line); one skipped because its suite's set-up failed fails.
  nesu_label_test_target(${A_LABEL} ${name})
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${A_LABEL} SKIP_REGULAR_EXPRESSION "nesu-test: skipped by the test itself"
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# nesu_add_benchmark(name SOURCES... [DEPS libs...])
function(nesu_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark nesu_flags)
  set_property(GLOBAL APPEND PROPERTY NESU_BENCHMARKS ${name})
endfunction()

# nesu_add_fuzzer(name SOURCES... [DEPS libs...] [CORPUS dir])
# A libFuzzer target; CORPUS is its seed folder (made by the fuzz runner when
# it does not exist).
function(nesu_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} nesu_flags)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY NESU_FUZZERS ${name})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, so
# each subsystem registers its own tests, benchmarks and fuzzers.
macro(nesu_add_subfolders)
  file(GLOB _nesu_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _nesu_children)
  foreach(_child ${_nesu_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
