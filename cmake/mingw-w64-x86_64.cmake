# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads). The Qt for Windows
# that tools/cross-qt.sh builds is given as QUORIN_WIN_QT (its install prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(QUORIN_WIN_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUORIN_WIN_QT})
  list(APPEND CMAKE_PREFIX_PATH ${QUORIN_WIN_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests and generators run the Windows programs under Wine.
find_program(QUORIN_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIN_WINE})
# zlib linked in, like the compiler's runtime: no zlib1.dll to ship.
set(ZLIB_USE_STATIC_LIBS ON)
