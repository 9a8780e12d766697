/* Our own declarations of the Win32 subset that the filter calls, for the Linux build,
   written from the documented behaviour of each call. One header per system DLL. */
#ifndef PLATFORM_WIN32_SUBSET_H
#define PLATFORM_WIN32_SUBSET_H

#include "platform/win32_base.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

#endif
