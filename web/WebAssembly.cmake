# The WebAssembly build, configured by web/CMakeLists.txt of the native
# build with emcmake: the emulator's libraries with the interpreter only
# (the translator emits x86-64 code and stays off where the host is not
# that), board-trace for node, and the page's module with the page's files.
# The native build hands over the ARM parts and the albums it made:
# ALBUM_FIRMWARE_ELF, ALBUM_BOOTROM_BIN, ALBUM_TEST_ALBUM_DIR and
# ALBUM_DEFAULT_ALBUM_DIR.  No emscripten port is used (they download).
foreach(var ALBUM_FIRMWARE_ELF ALBUM_BOOTROM_BIN ALBUM_TEST_ALBUM_DIR ALBUM_DEFAULT_ALBUM_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "web: ${var} is not set (the native build passes it)")
  endif()
endforeach()

# Debian's emscripten runs its JavaScript tools with the system's modules.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})

# The harness reports errors by exception, which emscripten leaves out
# unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

add_subdirectory(emulator)
# Its GifWriter only says that GIF needs giflib: the members that hold a
# giflib file go unused.
set_source_files_properties(web/wasm/image_files_plain.cpp DIRECTORY emulator
  PROPERTIES COMPILE_OPTIONS -Wno-unused-private-field)

# Under node, with the host's files (NODERAWFS), as the native one runs.
add_executable(board-trace web/trace/board_trace.cpp)
target_link_libraries(board-trace PRIVATE album_harness)
target_link_options(board-trace PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
set_target_properties(board-trace PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
