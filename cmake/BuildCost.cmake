# What keeps CI's time flat while the code grows: a faster linker, debug information only where
# it serves, and test programs compiled in a few large units, so GoogleTest and the standard
# headers are read once per unit rather than once per file. (A precompiled GoogleTest cost more
# than it saved once files share units: loading the 130 MB header of the sanitized build in every
# unit outweighed parsing it.) kolvane_test applies the units to every test program, and
# kolvane_library to every library.

set(KOLVANE_LINKER "auto" CACHE STRING "Linker for executables: auto (lld, else mold), lld, mold or default")
set(KOLVANE_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unit (0: one unit each)")
# A test unit spends half its time reading GoogleTest, the standard headers and the fixtures'
# shared headers, and its code is built at -O0 (-Og in the 32-bit tree), so twice the files per
# unit read them half as often: the sanitized tree's 121 test units became 78 and compiled in
# 1236 against 1559 CPU-s, the 32-bit tree's 103 became 63 (1443 against 1726 CPU-s).
# The libraries keep KOLVANE_UNITY_BATCH: code generation at -O1/-O2 is most of their cost (the
# blend spans: 30 of 31 s), and at 16 their files' ids in shared namespaces clash.
set(KOLVANE_TEST_UNITY_BATCH 16 CACHE STRING "Test sources compiled together in one unit (0: one unit each)")
# Libraries share units too: parsing the headers once per unit rather than once per file halved
# the widget library's compile time (26.6 against 11.1 s). Compiled together, files inline more
# of each other, which changes no result: floating point is SSE in both trees and never
# contracted (-ffp-contract=off).
option(KOLVANE_LIBRARY_UNITY "Compile each library's sources in units of KOLVANE_UNITY_BATCH files" ON)
set(KOLVANE_DEBUG_INFO "auto" CACHE STRING "auto (line tables in the 32-bit, sanitized and fuzz trees), full or lines")

# lld before mold: mold 1.10 (Debian's) can place the read-only-after-relocation segment so that
# the loader refuses a sanitized test program ("cannot apply additional memory protection after
# relocation"), depending only on section sizes, so any change could break a test tree. lld took
# 0.7 s against mold's 0.4 s for the largest sanitized test program.
if(KOLVANE_LINKER STREQUAL "auto")
  include(CheckLinkerFlag)
  foreach(ld lld mold)
    check_linker_flag(CXX "-fuse-ld=${ld}" KOLVANE_HAVE_LD_${ld})
    if(KOLVANE_HAVE_LD_${ld})
      add_link_options(-fuse-ld=${ld})
      break()
    endif()
  endforeach()
elseif(NOT KOLVANE_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${KOLVANE_LINKER})
endif()

set(debug_info ${KOLVANE_DEBUG_INFO})
if(debug_info STREQUAL "auto")
  set(debug_info full)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 OR KOLVANE_SANITIZE OR KOLVANE_FUZZ)
    # Test trees: sanitizer reports and qemu backtraces need file and line, nothing more, and
    # full information cost a third more compile time (3.5 s against 2.65 s on a large unit).
    set(debug_info lines)
  endif()
endif()
# Last on the command line, so it overrides the build type's -g.
if(debug_info STREQUAL "lines")
  add_compile_options(-g1)
elseif(KOLVANE_SANITIZE OR KOLVANE_FUZZ)
  add_compile_options(-g)
endif()

# The 32-bit tree gates gcc's warnings and the stored bytes and runs the suite natively in about a
# minute; -O2's code generation served neither. Its libraries at -O1 (gcc's flow warnings still
# run there), built whole without a cache on two cores: 1200 against 1343 CPU-s, the library units
# 6.1 against 10.1 minutes, the same bytes. Test code keeps its own level (below).
set(KOLVANE_I386_LEVEL "-O1" CACHE STRING "Optimisation of the 32-bit tree's libraries in a RelWithDebInfo build (empty: the build type's)")
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND KOLVANE_I386_LEVEL)
  add_compile_options(${KOLVANE_I386_LEVEL})
endif()

# The files of one test folder share units, so the names in their anonymous namespaces must
# differ across the folder (or its kolvane_test says NO_UNITY). Units name their members relative
# to the source root, found through its include path, never by absolute path as CMake's own unity
# builds do, so a clone in another folder hits the same cache entries.
function(kolvane_unity_sources target out)
  set(srcs ${ARGN})
  list(LENGTH srcs n)
  if(KOLVANE_UNITY_BATCH LESS 2 OR n LESS 2)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  set(units "")
  set(body "")
  set(count 0)
  set(index 0)
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND body "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL KOLVANE_UNITY_BATCH)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${body}")
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(body "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${body}")
    list(APPEND units ${unit})
  endif()
  # The members stay listed for editors, built only through their unit.
  set_source_files_properties(${srcs} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${units} ${srcs} PARENT_SCOPE)
endfunction()

# Code that only drives the code under test: test programs, the resource packer, and benchmarks
# where the sanitized tree merely compiles them. Sanitized, it runs once per case, so optimising it bought little and
# cost half the tree's compile time (a unit of 8 files: 51 s at -O1, 21 s at -O0). In the 32-bit
# tree the emulator runs it, and at -O0 two programs lost in running (255 against 156 CPU-s) what
# they saved in compiling (113 against 208); at -O1 they compiled in 150 and ran in 142. -Og
# compiles a unit in two thirds of -O1's time (27 against 38 s) and runs most programs a tenth
# slower (backbone 55 against 50 CPU-s), which the compile pays many times over; the programs
# whose cases run for minutes under the emulator (LONG_RUNNING: cells 379 against 305 CPU-s)
# keep -O1 where they run emulated (natively their cases take seconds). The libraries under test
# keep their own level.
# kolvane_test_code_options(<target> [LONG_RUNNING])
function(kolvane_test_code_options target)
  cmake_parse_arguments(ARG "LONG_RUNNING" "" "" ${ARGN})
  # Without full optimisation GCC cannot follow values through branches and warns of
  # uninitialised temporaries that are not.
  set(quiet $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  if(KOLVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 ${quiet})
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4 AND ARG_LONG_RUNNING AND CMAKE_CROSSCOMPILING_EMULATOR)
    target_compile_options(${target} PRIVATE -O1 ${quiet})
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(${target} PRIVATE -Og ${quiet})
  endif()
  # Coverage hooks only guide the fuzzer through the libraries (the list of sources without them
  # is then unused).
  if(KOLVANE_FUZZ AND KOLVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link
                           -Wno-unused-command-line-argument)
  endif()
endfunction()

# Test files whose cases cost most in the sanitized tree (a test's OPTIMISED_FILES): their loops
# hold kernels to references over every value, and at -O0 each element access and each check is
# a call the sanitizer instruments. Worse, an inline function of a library header that such a
# unit instantiates at -O0 is the copy the linker keeps, so the library's own calls to it ran
# unoptimised too. Measured side by side (user CPU-s, sanitized): the cells program ran in 202 at
# -O0, 63 with all its test code at -O1 and 65 with only its three costliest files so; the tools
# program in 206, 105 and 124; and that for a sixth of the extra compile time (cells and tools
# together: 112 CPU-s at -O0, 139 so, and near 300 all at -O1, where a unit took 20.5 s against
# 7.5). A file earns its place when the run
# saves at least what the unit's -O1 costs, since a cold run pays both: image ops ran in 31
# against 10 for 12 s more compile, widgets 42 against 23 for 4, backbone 52 against 36 for 15,
# core 18 against 11 for 8; the layers' files saved 6 for 16, so they stay at -O0. The 32-bit
# tree keeps its levels.
function(kolvane_optimised_units units)
  if(units AND KOLVANE_SANITIZE)
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -O1)
  endif()
endfunction()
