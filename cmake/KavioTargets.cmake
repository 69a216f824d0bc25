# Helpers shared by every library and test of the tree.

# kavio_engine_library(<Name> EXPORT_MACRO <macro> SOURCES ... [LINKS ...]
#                      [PRIVATE_LINKS ...])
# Builds <Name> as a shared library whose only visible symbols are the C exports
# marked with <macro>. LINKS are the libraries its public header needs (passed
# on to its users), PRIVATE_LINKS those only its sources need. The objects are
# also kept as <name>_objects so that tests can reach the library's internal
# C++ code without widening the export list; since the internal headers may
# need every dependency, the objects pass both kinds on.
function(kavio_engine_library name)
  cmake_parse_arguments(ARG "" "EXPORT_MACRO" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  string(TOLOWER ${name} lower)
  add_library(${lower}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${lower}_objects PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${lower}_objects PRIVATE ${ARG_EXPORT_MACRO}_BUILD=1)
  target_link_libraries(${lower}_objects PUBLIC ${ARG_LINKS} ${ARG_PRIVATE_LINKS})
  add_library(${name} SHARED $<TARGET_OBJECTS:${lower}_objects>)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# GoogleTest and the standard headers the tests use take a second or two of every test file's
# compilation. They are precompiled once per build for each kind of test program, by a small
# program of that kind (kavio_test_headers below), and every test program of the kind reuses
# that header: a precompiled header serves only compilations with its own code-generation
# options, so the kinds differ in those. The header is added to every test file, so a test
# that forgets an include still compiles; the ThreadSanitizer build compiles its test without
# it and catches that for the receiver's test.
set(KAVIO_TEST_HEADERS
  <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <sstream> <string> <thread> <vector>)

# GCC before 13 loses the diagnostic pragmas of a precompiled header (GCC bug 64117). The
# standard library's character copies rely on them to silence the optimiser's false reports of
# out-of-bounds copies, which then fail an optimised build; files compiled with a precompiled
# header leave those three checks off there (AddressSanitizer finds real overruns in the tests).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(KAVIO_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# kavio_test_headers(<holder> LINKS ... HEADERS ...)
# The program that precompiles HEADERS for the test programs that link what LINKS names; it is
# built only as their dependency.
function(kavio_test_headers holder)
  cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
  add_executable(${holder} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_headers.cpp)
  target_link_libraries(${holder} PRIVATE ${ARG_LINKS})
  target_precompile_headers(${holder} PRIVATE ${ARG_HEADERS})
  target_compile_options(${holder} PRIVATE ${KAVIO_PCH_OPTIONS})
endfunction()

# kavio_test(<name> SOURCES ... LINKS ...)
function(kavio_test name)
  if(NOT KAVIO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM kavio_test_headers)
  target_compile_options(${name} PRIVATE ${KAVIO_PCH_OPTIONS})
  # Test data from outside the project lies in the checkout, so a clone on its own passes.
  target_compile_definitions(${name} PRIVATE KAVIO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # A hung test fails within five minutes instead of CTest's default of 25 (the longest
  # route-engine cases take over a minute under the sanitizers); listing the tests may take
  # longer than CMake's default of 5 s on a loaded machine.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# One window layer per process. A program that loads item modules (the home screen, its
# tests) links the whole layer and exports it, and the modules bind to that copy when they
# are loaded: they never link a layer of their own.
# kavio_module_host(<executable>)
function(kavio_module_host target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE
    "LINKER:--whole-archive" $<TARGET_FILE:platform_ui> $<TARGET_FILE:platform_base> "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE platform_ui platform_base)
endfunction()

# kavio_item_module(<Name> SOURCES ... EXPORTS <symbol>...)
# A module loaded by a module host: it compiles against the layer's headers but leaves the
# layer's symbols undefined, and a version script keeps its exports the only visible symbols.
function(kavio_item_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXPORTS" ${ARGN})
  list(JOIN ARG_EXPORTS ";\n    " names)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${map} "{\n  global:\n    ${names};\n  local: *;\n};\n")
  add_library(${name} MODULE ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE
    $<TARGET_PROPERTY:platform_ui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:platform_base,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
endfunction()
