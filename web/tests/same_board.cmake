# Runs board-trace natively and in WebAssembly under node on one scenario
# and fails unless both print the same trace (each kept in OUT/ as
# native.txt and wasm.txt, with the scenario's screenshots).
foreach(build native wasm)
  file(MAKE_DIRECTORY ${OUT}/${build})
endforeach()
execute_process(COMMAND ${NATIVE} ${ELF} ${ALBUM} ${SCENARIO} WORKING_DIRECTORY ${OUT}/native
                OUTPUT_FILE ${OUT}/native.txt RESULT_VARIABLE native_status)
if(NOT native_status EQUAL 0)
  message(FATAL_ERROR "the native run failed (${native_status})")
endif()
execute_process(COMMAND ${NODE} --no-experimental-fetch ${WASM} ${ELF} ${ALBUM} ${SCENARIO}
                WORKING_DIRECTORY ${OUT}/wasm OUTPUT_FILE ${OUT}/wasm.txt RESULT_VARIABLE wasm_status)
if(NOT wasm_status EQUAL 0)
  message(FATAL_ERROR "the WebAssembly run failed (${wasm_status})")
endif()
file(STRINGS ${OUT}/native.txt native)
file(STRINGS ${OUT}/wasm.txt wasm)
list(LENGTH native lines)
if(lines LESS 100)
  message(FATAL_ERROR "the native trace has only ${lines} lines")
endif()
if(NOT native STREQUAL wasm)
  execute_process(COMMAND diff ${OUT}/native.txt ${OUT}/wasm.txt OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 2000 difference)
  message(FATAL_ERROR "the WebAssembly board differs from the native one:\n${difference}")
endif()
message(STATUS "same board: ${lines} lines alike")
