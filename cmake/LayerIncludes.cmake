# album_check_includes(<target> <name> FILES <files> ALLOWED <layers>)
# (included by emulator/CMakeLists.txt, so that any build of the emulator
# has it)
#
# Before <target> builds, checks that <files> include the headers of the
# emulator's layers in ALLOWED only (CheckLayerIncludes.cmake): the
# emulator's own layers (emulator/CMakeLists.txt) and the programs on it
# (apps/).  A failure names the file, the include and what is allowed.
function(album_check_includes target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES;ALLOWED")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.stamp)
  # Lists go to the script joined by commas (a ';' would split the command).
  string(REPLACE ";" "," allowed "${arg_ALLOWED}")
  string(REPLACE ";" "," files "${arg_FILES}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DALLOWED=${allowed} -DFILES=${files}
            -DSTAMP=${stamp} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayerIncludes.cmake
    DEPENDS ${arg_FILES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayerIncludes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${name}_includes)
endfunction()
