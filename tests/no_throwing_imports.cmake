# cmake -DNM=<nm> -DLIBRARY=<shared library> -P no_throwing_imports.cmake
# Fails when the library imports a function that throws: operator new in
# its throwing forms, the C++ runtime's throw and rethrow, or the standard
# library's __throw_ helpers (what growing a container calls).
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${imports}")
set(throwing "")
foreach(line IN LISTS lines)
  if(line MATCHES " U (_Zn[wa]m(St11align_val_t)?|__cxa_throw|__cxa_rethrow|_ZSt[0-9]+__throw_[A-Za-z_]+)(@.*)?$")
    list(APPEND throwing ${CMAKE_MATCH_1})
  endif()
endforeach()
if(throwing)
  message(FATAL_ERROR "${LIBRARY} imports ${throwing}: its exports need a guard")
endif()
