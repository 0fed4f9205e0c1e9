# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads variant,
# which has std::thread and std::mutex). scripts/test-windows uses it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIMBRA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIMBRA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIMBRA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NIMBRA_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NIMBRA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Without Qt the programs carry their C++ runtime and threads library, so they run from any
# folder without DLLs beside them. Qt's DLLs use the runtime's DLLs, and a program built
# with them must share that one runtime (NIMBRA_SHARED_RUNTIME).
if(NOT NIMBRA_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
