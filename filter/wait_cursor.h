// The wait cursor that the conversions and the import show while they work.
#ifndef FILTER_WAIT_CURSOR_H
#define FILTER_WAIT_CURSOR_H

#include "filter/win32.h"

// The cursor that was current before the wait cursor was shown.
struct WaitCursor {
    HCURSOR previous;
};

// Loads the system wait cursor, makes it current (a cursor that cannot be loaded leaves
// no cursor current) and remembers the one it replaced in state; then raises the
// thread's cursor display count by one.
void ShowWaitCursor(WaitCursor* state);

// Lowers the display count by one and, when the remembered cursor is not null, makes it
// current again. Each ShowWaitCursor is matched by one call, innermost first.
void RestoreCursor(const WaitCursor* state);

#endif
