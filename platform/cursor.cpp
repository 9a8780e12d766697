// The system cursors and each thread's cursor state: LoadCursorA, SetCursor, GetCursor,
// ShowCursor. Nothing is drawn; the state is kept so that callers can be checked.
#include "platform/win32_subset.h"

#include "platform/test_seam.h"

namespace {

// A system cursor is a shared object: its handle is the address of its entry here.
struct SystemCursor {
    uintptr_t id;
};

const SystemCursor kSystemCursors[] = {
    {32512}, {32513}, {32514}, {32515}, {32516}, {32642}, {32643},
    {32644}, {32645}, {32646}, {32648}, {32649}, {32650}, {32651},
};

const DWORD kResourceNameNotFound = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND

// The display count starts at 0, as on a system with a mouse.
thread_local HCURSOR t_cursor = nullptr;
thread_local int t_displayCount = 0;

} // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (PlatformShouldFail("LoadCursorA")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only the system's own cursors exist here; modules bring no cursor resources.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (!instance) {
        for (const SystemCursor& cursor : kSystemCursors) {
            if (cursor.id == id)
                return const_cast<SystemCursor*>(&cursor);
        }
    }
    SetLastError(kResourceNameNotFound);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = t_cursor;
    t_cursor = cursor;
    return previous;
}

HCURSOR GetCursor(void) {
    return t_cursor;
}

int ShowCursor(BOOL show) {
    t_displayCount += show ? 1 : -1;
    return t_displayCount;
}
