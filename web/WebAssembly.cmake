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

add_subdirectory(apps/front-end)

# album-pack's conversion without its decoders: the browser decodes.
set(pack tools/album-pack)
add_library(album_pack_core STATIC ${pack}/linear_image.cpp ${pack}/photo_container.cpp ${pack}/exif_orientation.cpp
  ${pack}/framing.cpp ${pack}/dither.cpp ${pack}/music_loop.cpp web/wasm/stb_image_resize.cpp)
target_include_directories(album_pack_core PUBLIC ${CMAKE_SOURCE_DIR}/${pack})
# Debian's stb headers (header-only here), not the host's other headers.
target_include_directories(album_pack_core SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(album_pack_core PUBLIC album_formats)

# The page's module (web/wasm) and the page (web/site) with the firmware
# and the default album: the static folder site/ (docs/web.md).
add_executable(album-page web/wasm/page_board.cpp web/wasm/page_packer.cpp web/wasm/page_bindings.cpp)
target_link_libraries(album-page PRIVATE album_front_end album_pack_core)
target_link_options(album-page PRIVATE --bind -sMODULARIZE=1 -sEXPORT_NAME=AlbumModule -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS -sEXPORTED_FUNCTIONS=_malloc,_free -sDYNAMIC_EXECUTION=0)
set(site ${CMAKE_BINARY_DIR}/site)
set_target_properties(album-page PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${site})

file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/site/*)
set(album_files "")
foreach(i RANGE 13)
  string(LENGTH "${i}" digits)
  if(digits EQUAL 1)
    set(i "0${i}")
  endif()
  list(APPEND album_files photo${i}.bmp)
  list(APPEND album_miniatures min${i}.bmp)
endforeach()
list(APPEND album_files ${album_miniatures} music.wav)
list(TRANSFORM album_files PREPEND ${ALBUM_DEFAULT_ALBUM_DIR}/ OUTPUT_VARIABLE album_sources)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}/album
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${site}
  COMMAND ${CMAKE_COMMAND} -E copy ${ALBUM_FIRMWARE_ELF} ${site}/album.elf
  COMMAND ${CMAKE_COMMAND} -E copy ${album_sources} ${site}/album
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS ${page_files} ${ALBUM_FIRMWARE_ELF} ${album_sources}
  COMMENT "Gathering the page's files in ${site}")
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp album-page)
