// The fault guard of our Linux platform layer: synchronous SIGSEGV, SIGBUS and SIGFPE
// raised by the processor inside guarded work end that work, as structured exception
// handling ends it on Windows. The filter module calls these, so the layer's library
// exports them beside the Win32 calls, with C linkage as those have.
#ifndef PLATFORM_PLATFORM_GUARD_H
#define PLATFORM_PLATFORM_GUARD_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

// Installs the handlers for SIGSEGV, SIGBUS and SIGFPE, remembering the actions that
// were there before. Calls are counted: only the first installs, and each must be
// matched by PlatformRemoveFaultHandlers. A module calls it once when it is loaded.
// Returns 1 when the handlers are in place, 0 when the system refused one (then none
// is left installed by this call).
int PlatformInstallFaultHandlers(void);

// Undoes one PlatformInstallFaultHandlers. The last one puts back the actions that were
// there before, for each signal whose action is still ours; a handler that someone
// installed after ours is left alone.
void PlatformRemoveFaultHandlers(void);

// Runs work(context) on the calling thread. Returns 1 when work returned, 0 when a
// processor fault (SIGSEGV, SIGBUS or SIGFPE raised by the kernel for an instruction
// of this thread) ended it; work keeps its results in *context, and nothing of work's
// own frames runs after the fault. Guards nest, and any number of threads may be inside
// guards at once. Faults outside every guard, on any thread, and these signals when
// sent by a process (kill, raise), go to the actions that were installed before ours.
// Without installed handlers a fault is not caught. A stack overflow is not caught.
int PlatformRunGuarded(void (*work)(void* context), void* context);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
