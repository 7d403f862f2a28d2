# SPDX-License-Identifier: GPL-3.0-or-later
# VK_SANITIZE: everything built with AddressSanitizer and UndefinedBehaviorSanitizer, for the
# second CI run. Any finding stops the program (no recovery), so a test that hits one fails.
option(VK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VK_SANITIZE)
  set(vk_sanitize_flags
    -fsanitize=address,undefined
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_compile_options(${vk_sanitize_flags} -O1)
  add_link_options(${vk_sanitize_flags})
endif()
