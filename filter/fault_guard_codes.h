// Which exceptions the Windows fault guards take, the same on both widths.
#ifndef FILTER_FAULT_GUARD_CODES_H
#define FILTER_FAULT_GUARD_CODES_H

#include "filter/win32.h"

// Processor faults and the errors software raises end the guarded work. A breakpoint
// or a single step belongs to a debugger, and an informational code (severity 01: the
// debug print and thread-naming notices) is no failure: those go on to the handlers
// outside the guard as if it were not there.
inline bool FaultGuardTakes(DWORD code) {
    if (code == EXCEPTION_BREAKPOINT || code == EXCEPTION_SINGLE_STEP)
        return false;
    return (code >> 30) != 1;
}

#endif
