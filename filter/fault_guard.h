// The fault guard of the conversions and the import: it runs a piece of work so that a
// processor exception inside it ends the work instead of the host's process.
#ifndef FILTER_FAULT_GUARD_H
#define FILTER_FAULT_GUARD_H

// Runs work(context) under the fault guard. Returns 1 when work returned normally, 0
// when a processor exception ended it; work keeps its results in *context, since
// nothing in work's own frames survives a fault (no destructor runs there either), and
// the caller does the clean-up after this returns, whichever way. On Windows every
// exception raised inside work is caught unless a handler of its own inside work takes
// it first; on Linux it is SIGSEGV, SIGBUS and SIGFPE that the processor raised. Guards
// nest, and several threads may be inside guards at once. No C++ exception may leave
// work. A stack overflow is outside what the guard is built for.
int RunGuarded(void (*work)(void* context), void* context);

#endif
