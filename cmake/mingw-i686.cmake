# Cross-build for 32-bit Windows with MinGW-w64 (posix thread model, static runtime),
# running built programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(TAMSA_IDL_COMPILER i686-w64-mingw32-widl)
set(TAMSA_IDL_INCLUDE /usr/include/wine/wine/windows)
set(TAMSA_STDOLE2_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_C_FLAGS_INIT "-Wall -Wextra")
set(CMAKE_CXX_FLAGS_INIT "-Wall -Wextra")
# Only KERNEL32 and msvcrt stay imported from the runtime; a libwinpthread dependency
# makes the program exit silently where that DLL is missing. Threads reserve 1 MB of stack,
# as Windows programs usually do, instead of this linker's 2 MB: Wine commits the whole
# reservation of every thread, and the tests then run with the product's stack.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,1048576")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
