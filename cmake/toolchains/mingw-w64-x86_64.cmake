# Cross-builds the program's plain C++ part for 64-bit Windows with Debian's mingw-w64
# (POSIX thread model) and runs what it builds under Wine.
#
# Expat and GoogleTest come from VARNO_MINGW_DEPS, where scripts/install-deps.sh builds them
# from their Debian sources (build/windows-deps unless told otherwise).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNO_MINGW_TRIPLE}-windres)

if(NOT VARNO_MINGW_DEPS)
  if(DEFINED ENV{VARNO_MINGW_DEPS})
    set(VARNO_MINGW_DEPS "$ENV{VARNO_MINGW_DEPS}")
  else()
    get_filename_component(VARNO_MINGW_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps" ABSOLUTE)
  endif()
endif()
# try_compile projects read this file again and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNO_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH "${VARNO_MINGW_DEPS}" /usr/${VARNO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the Windows libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${VARNO_MINGW_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Large test files exceed the 32767 sections of a plain COFF object file.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# Everything linked in, the mingw runtime (libstdc++, libgcc, winpthread) included, so the
# programs run under Wine, or on a Windows machine, without DLLs next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (GoogleTest's discovery included) run through Wine, in a prefix of the build
# folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
