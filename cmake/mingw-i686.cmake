# Cross build of the 32-bit Windows DLL for Debian's mingw-w64 i686 runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The processor baseline is SSE2 (every processor that runs a supported Windows has it):
# 16-byte copies in single instructions and floating point in SSE registers, where the
# i686 default of x87 and 32-bit moves made the decoder's string copies several times
# the instructions. The stack a host's code hands over is only 4-byte aligned, which is
# what clang assumes on 32-bit Windows: functions that keep 16-byte values on it realign
# it themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse ${MINGW_STDLIB_FLAGS}")
