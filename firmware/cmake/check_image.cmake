# Post-link checks of the firmware image that the compiler and the linker
# script cannot express on their own. Run as
#   cmake -DELF=album.elf -DNM=arm-none-eabi-nm -DREADELF=arm-none-eabi-readelf -P check_image.cmake
# On a failure the image is deleted, so that a later build relinks and checks
# it again instead of finding it up to date.

function(album_reject message)
  file(REMOVE "${ELF}")
  message(FATAL_ERROR "album.elf rejected: ${message}")
endfunction()

function(album_run out)
  execute_process(COMMAND ${ARGN}
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    album_reject("`${ARGN}` failed: ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(var ELF NM READELF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_image.cmake needs -D${var}=...")
  endif()
endforeach()

# (a) No static constructors or destructors: nothing runs them on this board.
album_run(sections ${READELF} -S -W ${ELF})
string(REGEX MATCHALL
  "\\] (\\.preinit_array|\\.init_array|\\.fini_array|\\.ctors|\\.dtors) +[A-Z_]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+"
  tables "${sections}")
foreach(table IN LISTS tables)
  string(REGEX REPLACE ".* ([0-9a-f]+)$" "\\1" size "${table}")
  math(EXPR size "0x${size}")
  if(NOT size EQUAL 0)
    string(REGEX REPLACE "^\\] ([^ ]+).*" "\\1" name "${table}")
    album_reject("${name} holds ${size} bytes of static constructors or destructors")
  endif()
endforeach()

# (b) No compiler clones: every function is its own, callable by its name.
album_run(symbols ${NM} ${ELF})
string(REGEX MATCHALL "[^\n]*\\.(constprop|isra|part|cold)[.0-9]*\n" clones "${symbols}")
if(clones)
  string(REPLACE "\n" "; " clones "${clones}")
  album_reject("compiler clones present: ${clones}")
endif()
