# Included by the top CMakeLists.txt before anything is built when ZELMOOR_FUZZ is ON: every library of
# the build is instrumented for libFuzzer's coverage and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer, so that a fault anywhere below a fuzz target stops it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZELMOOR_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
