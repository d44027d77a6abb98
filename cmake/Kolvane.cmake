# Shared build rules: flags, one static library per source folder, test programs.

add_compile_options(-Wall -Wextra -ffp-contract=off)
# A name that hides another of the same scope has picked the wrong value before; the tree is
# clean, so a new one is caught where it is written.
add_compile_options(-Wshadow)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Our pragmas also quiet gcc-only warnings, unknown to clang. Hidden virtual overloads are
  # not gated in gcc 12 either.
  add_compile_options(-Wno-unknown-warning-option -Wno-overloaded-virtual)
endif()
add_compile_definitions(_FILE_OFFSET_BITS=64)

# A dropped gCStatus is a fault, never a warning to scroll past.
add_compile_options(-Werror=unused-result)

# Gate of the test command: any warning in our own code fails the build.
option(KOLVANE_WERROR "Treat warnings in our own code as errors" OFF)
if(KOLVANE_WERROR)
  # gcc 12's bound check on inlined std::fill misfires in the larger unity units of the tests
  # (sizes it cannot prove positive after a test's own size check): shown, not fatal.
  add_compile_options(-Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-error=stringop-overflow)
  endif()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(KOLVANE_SANITIZE)
  add_compile_options(-O1 -fno-omit-frame-pointer -fsanitize=address,undefined
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The test tree builds the fuzz targets too (clang), so the libraries are built once for both:
# their coverage hooks cost the test programs little, and test code itself goes without them
# (kolvane_test_code_options). The fuzz-only tree of tools/fuzz.sh recovers from UBSan reports.
if(KOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOLVANE_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  if(KOLVANE_SANITIZE)
    # Without the hooks in the kernels the tests run longest, which no fuzz target's parser
    # reaches. The list goes by a name of its content, relative to the tree, so the compiler
    # cache (which does not read it) misses when it changes and hits from any checkout.
    # The compiler matches the list against the unit it compiles, not the files included into
    # it: kolvane_library gives the listed files units of their own ("<library>_kernels_unity_N",
    # KOLVANE_COVERAGE_KERNELS), which the list's last line names.
    set(list ${PROJECT_SOURCE_DIR}/cmake/CoverageIgnore.txt)
    file(STRINGS ${list} lines REGEX "^src:")
    set(KOLVANE_COVERAGE_KERNELS "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^src:" "" glob "${line}")
      # The list holds paths and stars: a dot is the one other sign a pattern could hold.
      string(REPLACE "." "\\." regex "${glob}")
      string(REPLACE "*" ".*" regex "${regex}")
      list(APPEND KOLVANE_COVERAGE_KERNELS "^${regex}$")
    endforeach()
    file(READ ${list} content)
    string(APPEND content "src:*_kernels_unity_*\n")
    string(MD5 sum "${content}")
    string(SUBSTRING ${sum} 0 12 sum)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/coverage-ignore-${sum}.txt CONTENT "${content}")
    add_compile_options(-fsanitize=fuzzer-no-link
                        -fsanitize-coverage-ignorelist=coverage-ignore-${sum}.txt
                        # Code built without the hooks (plug-in fixtures, test code) leaves the
                        # list unused, which clang would call an unused argument.
                        -Wno-unused-command-line-argument)
  else()
    add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
# Only the fuzz targets and what they link: tools/fuzz.sh's own tree.
if(KOLVANE_FUZZ AND NOT KOLVANE_SANITIZE AND NOT KOLVANE_TESTS)
  set(KOLVANE_FUZZ_ONLY ON)
else()
  set(KOLVANE_FUZZ_ONLY OFF)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/BuildCost.cmake)

# The program's own code narrows no value unseen: a 64-bit length cut to the 32-bit build's
# size_t shows only there. Test programs, benchmarks and fuzz targets convert freely.
# Clang's -Wconversion also warns of every change of sign, which GCC's leaves to
# -Wsign-conversion; the fuzz tree's clang checks what GCC does.
function(kolvane_conversion_gate target)
  target_compile_options(${target} PRIVATE -Wconversion
                         $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
endfunction()

# kolvane_library(<target> DEPS <libs...> [SOURCES <extra...>])
# Every .cpp in the calling folder (not its subfolders) belongs to the library, so adding a
# unit needs no build edit. Its files share units as the tests' do (KOLVANE_LIBRARY_UNITY), so
# names with internal linkage must differ across the library: tools/check_unity_names.py (ctest
# `unity_names`) reports those that do not.
function(kolvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    # A folder whose first unit has not landed yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  set(srcs ${srcs} ${ARG_SOURCES})
  list(REMOVE_DUPLICATES srcs)
  if(KOLVANE_LIBRARY_UNITY AND KOLVANE_COVERAGE_KERNELS)
    set(kernels "")
    set(rest "")
    foreach(src IN LISTS srcs)
      set(listed OFF)
      foreach(regex IN LISTS KOLVANE_COVERAGE_KERNELS)
        if(src MATCHES "${regex}")
          set(listed ON)
          break()
        endif()
      endforeach()
      if(listed)
        list(APPEND kernels ${src})
      else()
        list(APPEND rest ${src})
      endif()
    endforeach()
    kolvane_unity_sources(${target}_kernels kernels ${kernels})
    kolvane_unity_sources(${target} rest ${rest})
    set(srcs ${kernels} ${rest})
  elseif(KOLVANE_LIBRARY_UNITY)
    kolvane_unity_sources(${target} srcs ${srcs})
  endif()
  add_library(${target} STATIC ${srcs})
  if(KOLVANE_LIBRARY_UNITY)
    # GCC takes a member included into a unit for a header, and a header's class holding a type
    # of its anonymous namespace for a fault; a unit is one source file, so it is none.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  kolvane_conversion_gate(${target})
endfunction()

# kolvane_test_paths(<target> <name> <path> [<name> <path>...])
# Defines testpaths::<name> (tests/support/TestPaths.h) for a test program, in a source
# generated into its build folder. A path in a compile definition would make every source of
# the program miss the compiler cache in a clone elsewhere; here only this small one does.
function(kolvane_test_paths target)
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "kolvane_test_paths(${target}): give names and paths in pairs")
  endif()
  set(body "// Generated by kolvane_test_paths for ${target}.\n#include \"support/TestPaths.h\"\n\n")
  string(APPEND body "namespace testpaths {\n\n")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR next "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${next} path)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(APPEND body "const char ${name}[] = \"${path}\";\n")
  endforeach()
  string(APPEND body "\n}  // namespace testpaths\n")
  # Rewritten only when it changes, so a new configure does not rebuild the program.
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL body)
    file(WRITE ${out} "${body}")
  endif()
  target_sources(${target} PRIVATE ${out})
endfunction()

# One ctest entry per shard of a program; -DKOLVANE_TEST_PER_CASE=ON lists every test case on
# its own instead (ctest -R <case>), at the old start-up cost.
option(KOLVANE_TEST_PER_CASE "Register every GoogleTest case as its own ctest test" OFF)
set(KOLVANE_TEST_SHARDS 2 CACHE STRING "ctest entries each test program is split into")

# kolvane_test(<target> LIBS <libs...> [LABELS <labels...>] [NO_UNITY] [LONG_RUNNING]
#              [OPTIMISED_FILES <files...>])
# One GoogleTest program from every .cpp in the calling folder. NO_UNITY compiles each file on
# its own, for a folder whose files reuse names in their anonymous namespaces. LONG_RUNNING marks
# a program whose cases run for minutes, so its test code is optimised further where that pays
# (kolvane_test_code_options). OPTIMISED_FILES names the folder's files whose cases cost most in
# the sanitized tree (kolvane_optimised_units).
function(kolvane_test target)
  cmake_parse_arguments(ARG "NO_UNITY;LONG_RUNNING" "" "LIBS;LABELS;SOURCES;OPTIMISED_FILES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT ARG_SOURCES)
    return()
  endif()
  set(hot "")
  foreach(file IN LISTS ARG_OPTIMISED_FILES)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    if(NOT path IN_LIST srcs)
      message(FATAL_ERROR "kolvane_test(${target}): OPTIMISED_FILES ${file} is no source of the folder")
    endif()
    list(REMOVE_ITEM srcs ${path})
    list(APPEND hot ${path})
  endforeach()
  if(NOT ARG_NO_UNITY)
    # Only this function's scope: the libraries keep their own batch.
    set(KOLVANE_UNITY_BATCH ${KOLVANE_TEST_UNITY_BATCH})
    kolvane_unity_sources(${target} srcs ${srcs})
    kolvane_unity_sources(${target}_optimised hot ${hot})
  endif()
  kolvane_optimised_units("${hot}")
  # The optimised units first: of an inline function that several units instantiate, the linker
  # keeps the first unit's copy for the whole program, the libraries' calls included.
  add_executable(${target} ${hot} ${srcs} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/ScratchUserFolders.cpp ${PROJECT_SOURCE_DIR}/tests/support/CaseCpuTimes.cpp)
  if(ARG_LONG_RUNNING)
    kolvane_test_code_options(${target} LONG_RUNNING)
  else()
    kolvane_test_code_options(${target})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixtures come from the test-support library ("support/<name>.h").
  target_link_libraries(${target} PRIVATE kv_test_support)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(args "")
  set(env "KOLVANE_EMULATED=0")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under an emulator a death test cannot re-run the program, only fork it; tests that need
    # the real kernel's signal delivery ask KOLVANE_EMULATED.
    set(args --gtest_death_test_style=fast)
    set(env "KOLVANE_EMULATED=1")
  endif()
  if(KOLVANE_TEST_PER_CASE)
    set(lock "")
    if("gui" IN_LIST labels)
      # Listed case by case, display tests share the one X server ctest runs on, and input sent
      # to it reaches whichever window has focus.
      set(lock RESOURCE_LOCK display)
    endif()
    gtest_discover_tests(${target} EXTRA_ARGS ${args}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" ${lock})
    return()
  endif()
  set(command ${target})
  set(order "")
  if("gui" IN_LIST labels)
    # Each display test's shard on an X server of its own, so they run side by side.
    set(command ${PROJECT_SOURCE_DIR}/tests/support/own_display.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                $<TARGET_FILE:${target}>)
    # Started first: a window test waits on its windows more than it computes (all of them: 5.1
    # CPU-minutes in 10 minutes on two cores), so its waits go to the build running beside the
    # tests, and the long window programs (declared last) are not left running alone at the end:
    # taking turns on one server, they left a core idle for a fifth of the suite's run.
    set(order COST 1000)
  endif()
  # A process per test case spent twenty times more CPU on sanitizer or emulator start-up than
  # on the tests (core: 137 s against 5 s); a few shards per program keep the cores busy.
  math(EXPR last "${KOLVANE_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${target}.${shard}of${KOLVANE_TEST_SHARDS})
    add_test(NAME ${name} COMMAND ${command} ${args})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ${order}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${KOLVANE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
