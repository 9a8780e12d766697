// Graphics calls (GDI32) of our Linux platform layer.
#ifndef PLATFORM_WIN32_GDI_H
#define PLATFORM_WIN32_GDI_H

#include "platform/win32_base.h"

#endif
