# SPDX-License-Identifier: GPL-3.0-or-later
# VK_FUZZ: the libFuzzer executables of fuzz/ (clang only). Everything is compiled with coverage
# instrumentation and both sanitizers, so a finding anywhere below a target stops it with the
# input that caused it.
option(VK_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
if(VK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(VK_SANITIZE)
    message(FATAL_ERROR "VK_FUZZ brings its own sanitizers: leave VK_SANITIZE off")
  endif()
  set(vk_fuzz_sanitize_flags
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${vk_fuzz_sanitize_flags} -O1 -g)
  add_link_options(${vk_fuzz_sanitize_flags})
endif()
