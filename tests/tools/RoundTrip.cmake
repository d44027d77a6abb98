# pack(dump(pack(source))) must be pack(source), byte for byte.
#   -DRESPACK=<kv_respack> [-DEMULATOR=<runner>] -DSOURCE=<manifest> -DWORK=<folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/sources)
foreach(step
    "brf;${SOURCE};${WORK}/first.brf"
    "brf;--dump;${WORK}/first.brf;${WORK}/sources"
    "brf;${WORK}/sources/resources.manifest;${WORK}/second.brf")
  execute_process(COMMAND ${EMULATOR} ${RESPACK} ${step} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kv_respack ${step} failed: ${result}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.brf ${WORK}/second.brf
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "packing the dumped sources gave other bytes")
endif()
