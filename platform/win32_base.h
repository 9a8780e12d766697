// Basic Win32 types and constants of our Linux platform layer. Types keep their Win32
// widths where the filter's records depend on them (DWORD, LONG and BOOL are 32-bit).
#ifndef PLATFORM_WIN32_BASE_H
#define PLATFORM_WIN32_BASE_H

#include <cstddef>
#include <cstdint>

#define WINAPI
#define TRUE 1
#define FALSE 0

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HINSTANCE;
typedef void* HBITMAP;
typedef void* HMETAFILE;

// Thread error state.
#define NO_ERROR 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_LOCKED 158
DWORD GetLastError(void);
void SetLastError(DWORD error);

// Loader notifications.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#endif
