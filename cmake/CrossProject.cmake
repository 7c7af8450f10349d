# Builds an ARM sub-project with the arm-none-eabi toolchain as an
# ExternalProject of the host build.  The sub-project's build tree is
# BINARY_DIR, so its outputs have stable paths (build/firmware/album.elf).
# The arguments after binary_dir are those outputs that host rules read:
# they are declared as by-products, which generators such as Ninja need to
# know who makes them.
include(ExternalProject)

function(album_cross_project name source_dir binary_dir)
  ExternalProject_Add(${name}
    BUILD_BYPRODUCTS ${ARGN}
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/arm-none-eabi.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DALBUM_WERROR=${ALBUM_WERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endfunction()
