// The one place that picks the Win32 API: the real headers in the Windows build, our
// own platform layer's declarations in the Linux build.
#ifndef FILTER_WIN32_H
#define FILTER_WIN32_H

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "platform/win32_subset.h"
#endif

#endif
