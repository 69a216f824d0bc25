# cmake -DNM=<nm> -DLIBRARY=<module> -P exports.cmake
# Fails unless the module defines exactly its four exports. The window layer belongs to
# the program that loads the module: a layer symbol defined here would be a second copy,
# with windows, queue and resources of its own that the home screen never sees.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}")
endif()
set(expected AfxModuleResources CustomItemOptionsDlgProc DllMain InitializeCustomItem)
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
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} defines ${found}; expected ${expected}")
endif()

# The layer's calls the module makes must be left for the loading program to bind.
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE undefined)
foreach(call RegisterClass CreateWindowEx RegQueryValueEx CheckRadioButton)
  if(NOT undefined MATCHES "${call}")
    message(FATAL_ERROR "${LIBRARY} does not leave ${call} to the program")
  endif()
endforeach()
