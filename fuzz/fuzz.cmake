# Included by the top-level CMakeLists.txt when QUORIN_FUZZ is ON, before any of our
# subdirectories, so that the whole tree is built with coverage feedback and sanitizers.
# Use a build folder of its own (tools/fuzz.sh uses build-fuzz); the normal build never sees this.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUORIN_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Every object carries coverage hooks (fuzzer-no-link); only the fuzz targets link the
# libFuzzer driver. UBSan reports abort, so the fuzzer sees them as crashes.
set(QUORIN_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${QUORIN_SANITIZERS} -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=${QUORIN_SANITIZERS} -fno-sanitize-recover=all)

add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/fuzz)
