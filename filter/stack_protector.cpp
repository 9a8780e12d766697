// The stack protector of the Windows DLL: the cookie every protected frame holds, and
// what happens when one is found overwritten.
#include "filter/stack_protector.h"

#include <cstdint>

#include "filter/win32.h"

// The value the system's loader knows as a cookie still to be seeded (the load
// configuration's SecurityCookie points here): it replaces it at load with a value
// of its own. A value it did not replace is seeded by SeedStackCookie.
#ifdef _WIN64
constexpr uintptr_t kUnseededCookie = 0x00002B992DDFA232u;
#else
constexpr uintptr_t kUnseededCookie = 0xBB40E64Eu;
#endif

extern "C" {
uintptr_t __stack_chk_guard = kUnseededCookie;

// A frame's cookie was overwritten: its return address cannot be trusted, so the
// process ends at once, with the stack-overrun status and without unwinding, running
// no exception handler (the fault guard's included) and no code of the host's.
[[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail() {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
        asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_unreachable();
}
}

// The sources the system has at hand before anything else runs, mixed as their
// bits change: the clock, the process and thread, the tick count and the performance
// counter, and where the cookie lies (which moves with the module's base).
__attribute__((no_stack_protector, noinline)) void SeedStackCookie() {
    if (__stack_chk_guard != kUnseededCookie)
        return;
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t seed = (uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    seed ^= uint64_t(GetCurrentProcessId()) << 32 | GetCurrentThreadId();
    seed ^= uint64_t(GetTickCount()) << 16;
    seed ^= uint64_t(counter.QuadPart) * 0x9E3779B97F4A7C15u;
    seed ^= uint64_t(reinterpret_cast<uintptr_t>(&__stack_chk_guard)) << 8;
    uintptr_t cookie = uintptr_t(seed ^ (seed >> 32));
    if (cookie == kUnseededCookie || cookie == 0)
        cookie ^= 0x5A5A5A5Au;
    __stack_chk_guard = cookie;
}
