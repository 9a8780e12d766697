// User-interface calls (USER32) of our Linux platform layer.
#ifndef PLATFORM_WIN32_USER_H
#define PLATFORM_WIN32_USER_H

#include "platform/win32_base.h"

#endif
