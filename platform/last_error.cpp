// The calling thread's last-error value.
#include "platform/win32_subset.h"

namespace {
thread_local DWORD t_lastError = NO_ERROR;
}

DWORD GetLastError(void) {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}
