# The project's checking builds of the host code (scripts/test --sanitize):
#   ALBUM_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer; any
#                   report ends the program, so that a test fails on it.
#   ALBUM_FUZZ      the libFuzzer programs of fuzz/ (clang only); the host
#                   code is instrumented for the fuzzers' coverage.
# The ARM projects are separate CMake projects and are not affected.
option(ALBUM_SANITIZE "Build the host code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ALBUM_FUZZ "Build the libFuzzer programs (needs clang)" OFF)

if(ALBUM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ALBUM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ALBUM_FUZZ needs clang: configure with CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
