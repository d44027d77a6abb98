# A build tree made the way tools/run.sh makes one: configured afresh, only the program target
# built. The program must come with its Resources folder, or it starts to an empty window.
#   cmake -DSOURCE=<checkout> -DTREE=<empty folder> -DOPTIONS=<a;list> -P BuildRunTree.cmake
# OPTIONS repeats the calling tree's compile options so every object is a compiler-cache hit of
# the tree that runs the test, rather than a third build of the libraries.
foreach(var SOURCE TREE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "BuildRunTree.cmake: -D${var}=... is required")
  endif()
endforeach()

file(REMOVE_RECURSE ${TREE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${TREE} -G Ninja -DKOLVANE_TESTS=OFF ${OPTIONS}
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring ${TREE} failed: ${configured}")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${TREE} -j ${cores} --target Kolvane
  RESULT_VARIABLE built OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the program target in ${TREE} failed: ${built}\n${log}")
endif()

foreach(file bin/Kolvane64 bin/Resources/system.brf bin/Resources/system.bsf)
  if(NOT EXISTS ${TREE}/${file})
    message(FATAL_ERROR "the program target alone left no ${TREE}/${file}")
  endif()
endforeach()
message(STATUS "the program target built ${TREE}/bin/Kolvane64 with its Resources")
