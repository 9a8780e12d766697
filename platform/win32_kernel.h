/* Kernel services of our Linux platform layer: private heaps, global memory and files. */
#ifndef PLATFORM_WIN32_KERNEL_H
#define PLATFORM_WIN32_KERNEL_H

#include "platform/win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

/* Private heaps. */
#define HEAP_ZERO_MEMORY 0x00000008
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
BOOL HeapDestroy(HANDLE heap);

/* Global memory blocks. */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);

/* Files, read and written synchronously. Share modes are honoured between the handles
   of this process, by device and inode, as Windows honours them between all handles. */
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define DELETE 0x00010000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
#define INVALID_HANDLE_VALUE ((HANDLE)(~(ULONG_PTR)0))
#define INVALID_FILE_SIZE 0xFFFFFFFFu

typedef struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

/* The position of a read; the first two fields belong to the system. */
typedef struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
} OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

/* Opens or creates the file at path (a Linux path, passed on unchanged) with the given
   access, share mode and creation disposition; security attributes, flags and template
   are ignored. FIFOs and devices open without waiting for the other end (a writer, a
   carrier), as Windows opens pipes and devices, and are then read synchronously.
   Returns a handle, or INVALID_HANDLE_VALUE with the last error set:
   ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (also for an empty path), ERROR_ACCESS_DENIED
   (also for a directory), ERROR_NO_SUCH_DEVICE for a socket and for a FIFO opened for
   writing that nobody reads, ERROR_SHARING_VIOLATION when a handle of this process on the same file
   and the new open exclude each other, ERROR_FILE_EXISTS for CREATE_NEW, ERROR_INVALID_PARAMETER
   for an unknown disposition. OPEN_ALWAYS and CREATE_ALWAYS set ERROR_ALREADY_EXISTS when the file
   was there, every other success NO_ERROR. */
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);

/* What an open handle reads from: FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR for
   a character device, FILE_TYPE_PIPE for a FIFO, FILE_TYPE_UNKNOWN for anything else
   with NO_ERROR, and FILE_TYPE_UNKNOWN with ERROR_INVALID_HANDLE for a handle that is
   not an open file. */
DWORD GetFileType(HANDLE file);

/* The attributes of the file or directory at path, as Wine reports those of a Linux
   one: FILE_ATTRIBUTE_DIRECTORY for a directory; FILE_ATTRIBUTE_ARCHIVE for a regular
   file, with FILE_ATTRIBUTE_READONLY when nobody may write it. INVALID_FILE_ATTRIBUTES
   with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when nothing is there (as
   CreateFileA tells them), with ERROR_INVALID_PARAMETER for a FIFO, a device or a socket. */
DWORD GetFileAttributesA(LPCSTR path);

/* The low 32 bits of the file's size, the high ones into *sizeHigh when it is given.
   INVALID_FILE_SIZE with ERROR_INVALID_HANDLE for a handle that is not an open file; a
   size whose low part is INVALID_FILE_SIZE sets NO_ERROR, so callers can tell. */
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

/* Reads up to toRead bytes at the file pointer (or at the offset in overlapped) and
   moves the pointer past them; *bytesRead (if given) is cleared first and then holds
   the count, which is 0 at the end of the file. FALSE with ERROR_INVALID_HANDLE,
   ERROR_ACCESS_DENIED for a handle opened without read access, ERROR_NOACCESS for a
   null buffer, ERROR_READ_FAULT when the system read fails. */
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);

/* Closes a file handle. The current-process pseudo handle (INVALID_HANDLE_VALUE) closes
   successfully and stays valid; anything else that is not open gives FALSE with
   ERROR_INVALID_HANDLE. */
BOOL CloseHandle(HANDLE object);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
