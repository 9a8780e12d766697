# What the two mingw-w64 toolchain files share; each sets MINGW_TRIPLE and the
# processor first.
# clang and lld: GNU ld writes no load configuration, no guard tables and no PDB, and
# g++ has no Control Flow Guard. mingw-w64 still gives the headers, the C runtime and
# libstdc++.
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# GoogleTest needs std::mutex, which GCC 12's mingw libstdc++ has only in the posix
# thread model. With both models installed clang may pick either, so the posix one's
# headers and archives are named here, found through its g++.
execute_process(COMMAND ${MINGW_TRIPLE}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE MINGW_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(MINGW_GCC_DIR "${MINGW_LIBGCC}" DIRECTORY)
if(NOT EXISTS "${MINGW_GCC_DIR}/include/c++")
  message(FATAL_ERROR "no posix libstdc++ of ${MINGW_TRIPLE}-g++-posix")
endif()
set(MINGW_STDLIB_FLAGS "-stdlib++-isystem ${MINGW_GCC_DIR}/include/c++")
string(APPEND MINGW_STDLIB_FLAGS " -stdlib++-isystem ${MINGW_GCC_DIR}/include/c++/${MINGW_TRIPLE}")
string(APPEND MINGW_STDLIB_FLAGS " -stdlib++-isystem ${MINGW_GCC_DIR}/include/c++/backward")
# Static runtime: the DLL and the test programs import only system DLLs.
set(MINGW_LINK_FLAGS "-fuse-ld=lld -static -pthread -L${MINGW_GCC_DIR}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${MINGW_LINK_FLAGS}")
# Tests and test discovery run under Wine, through a runner that tells Wine's own
# crashes at process exit from the program's (see the script). One Wine prefix runs
# programs of both widths.
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)
