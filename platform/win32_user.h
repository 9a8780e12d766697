/* User-interface calls (USER32) of our Linux platform layer: the system cursors and the
   calling thread's cursor state. */
#ifndef PLATFORM_WIN32_USER_H
#define PLATFORM_WIN32_USER_H

#include "platform/win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

typedef void* HCURSOR;

/* A resource named by number instead of by string. */
#define MAKEINTRESOURCEA(id) ((LPCSTR)(ULONG_PTR)(WORD)(id))

/* System cursors, loaded with a null instance. */
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)

/* With a null instance and the number of a system cursor, returns that cursor's shared
   handle, the same on every call; anything else finds no cursor and returns null. */
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

/* Makes cursor (or none, for null) the calling thread's cursor; returns the one before. */
HCURSOR SetCursor(HCURSOR cursor);

/* The calling thread's cursor, null when it has none. */
HCURSOR GetCursor(void);

/* Raises (show TRUE) or lowers the calling thread's cursor display count, which starts
   at 0, and returns the new count; the cursor is shown while the count is 0 or more. */
int ShowCursor(BOOL show);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
