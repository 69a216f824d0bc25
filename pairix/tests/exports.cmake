# cmake -DNM=<nm> -DLIBRARY=<module> [-DLEFT_OUT=<export>] -P exports.cmake
# Fails unless the module's defined dynamic symbols are exactly its exports (less
# LEFT_OUT): the six the program binds and the test entries. Anything else would be
# internal code leaking out of the module.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}")
endif()
set(expected BTClose BTDeviceInquiry BTDevicePair BTGetCOMPort BTInitialize Pairix
    PairixInternalFakeLog PairixInternalUseFake
    PairixInternalRfcommLog PairixInternalUseBus PairixInternalUseRfcommDouble)
if(LEFT_OUT)
  list(REMOVE_ITEM expected ${LEFT_OUT})
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
  # Linker-made markers (_init, _fini, __bss_start...) are not code of ours.
  if(line MATCHES " [A-Za-z] ([A-Za-z_][A-Za-z0-9_]*)(@.*)?$")
    set(symbol ${CMAKE_MATCH_1})
    if(NOT symbol MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
      list(APPEND found ${symbol})
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports ${found}; expected ${expected}")
endif()
