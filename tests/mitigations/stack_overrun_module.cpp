// A module built with the filter's own flags and protections whose one export writes
// a given number of bytes into a 16-byte array on its stack, inside the filter's fault
// guard: the stack protector must end the process with the stack-overrun status when
// the array overflows, whatever handler the guard installed.
#include <cstddef>
#include <cstring>

#include "filter/fault_guard.h"
#include "filter/win32.h"

namespace {

struct Overrun {
    size_t length;
    volatile char last;
};

void WriteBeyond(void* context) {
    Overrun* overrun = static_cast<Overrun*>(context);
    char bytes[16];
    std::memset(bytes, 'x', overrun->length);
    overrun->last = bytes[overrun->length ? overrun->length - 1 : 0];
}

} // namespace

// 1 when the work returned, 0 when the guard took a fault; never returns when the
// stack protector found the array overflowed.
extern "C" __declspec(dllexport) int OverrunStack(size_t length) {
    Overrun overrun = {length, 0};
    return RunGuarded(WriteBeyond, &overrun);
}
