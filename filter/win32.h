// The one place that picks the Win32 API: the real headers in the Windows build, our
// own platform layer's declarations in the Linux build.
#ifndef FILTER_WIN32_H
#define FILTER_WIN32_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#ifndef ERROR_NO_SUCH_DEVICE
#define ERROR_NO_SUCH_DEVICE 433 // "a device which does not exist", missing in mingw's headers
#endif
#else
#include "platform/win32_subset.h"
#endif

#endif
