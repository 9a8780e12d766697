// The wait cursor: shown on the calling thread, then the previous cursor put back.
#include "filter/wait_cursor.h"

void ShowWaitCursor(WaitCursor* state) {
    state->previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    ShowCursor(TRUE);
}

void RestoreCursor(const WaitCursor* state) {
    ShowCursor(FALSE);
    if (state->previous)
        SetCursor(state->previous);
}
