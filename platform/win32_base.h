/* Basic Win32 types and constants of our Linux platform layer. Types keep their Win32
   widths where the filter's records depend on them (DWORD, LONG and BOOL are 32-bit).
   Valid C89 too, since the host header includes these declarations. Every call of the
   layer has C linkage, so that a C host links it by name, and is what the layer's library
   exports: the declarations of these headers are the library's visible symbols, and
   everything else in it is hidden. */
#ifndef PLATFORM_WIN32_BASE_H
#define PLATFORM_WIN32_BASE_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

#define WINAPI
#define TRUE 1
#define FALSE 0

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef unsigned int UINT;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HINSTANCE;
typedef void* HBITMAP;
typedef void* HMETAFILE;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef uintptr_t ULONG_PTR;

/* Graphics handles and small records. Device contexts and palettes get types of their
   own, as in a strict Windows build, so that one cannot be passed for the other. */
typedef struct DeviceContextHandle* HDC;
typedef struct PaletteHandle* HPALETTE;
typedef void* HGDIOBJ;
typedef DWORD COLORREF;
typedef struct POINT {
    LONG x;
    LONG y;
} POINT;
typedef struct SIZE {
    LONG cx;
    LONG cy;
} SIZE;
typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;

/* Thread error state. */
#define NO_ERROR 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_LOCKED 158
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_DATA 13
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_SUCH_DEVICE 433
#define ERROR_NOACCESS 998
DWORD GetLastError(void);
void SetLastError(DWORD error);

/* Loader notifications. */
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
