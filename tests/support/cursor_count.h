// Reads the calling thread's cursor display count, which no call reports directly:
// ShowCursor returns the count it leaves, so one step up and back tells it.
#ifndef TESTS_SUPPORT_CURSOR_COUNT_H
#define TESTS_SUPPORT_CURSOR_COUNT_H

#include "gifimport.h"

inline int CursorDisplayCount() {
    int raised = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return raised - 1;
}

#endif
