// The module entry point that the loader calls (on Linux, the module's constructor and
// destructor call it in the loader's place).
#ifndef FILTER_DLL_MAIN_H
#define FILTER_DLL_MAIN_H

#include "filter/win32.h"

// Process attach creates FilterHeap and returns FALSE when it cannot, which fails the
// load; process detach destroys it; thread notifications do nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

#endif
