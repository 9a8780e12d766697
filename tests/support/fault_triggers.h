// Ways to make the processor raise an exception, for the fault guard's tests. Each
// access is made by an instruction of our own, out of the compiler's and the
// sanitizers' sight, so that the fault really happens there.
#ifndef TESTS_SUPPORT_FAULT_TRIGGERS_H
#define TESTS_SUPPORT_FAULT_TRIGGERS_H

// Pages that fault when touched; null when the system gives none.
struct FaultPages {
    void* noAccess;   // no access at all
    void* readOnly;   // reading works, writing faults
    void* beyondFile; // Linux only: a mapping past the end of an empty file (SIGBUS)
};

void MapFaultPages(FaultPages* pages);
void UnmapFaultPages(FaultPages* pages);

// A 32-bit load from, or store to, address.
int LoadInt(const void* address);
void StoreInt(void* address, int value);

// An idiv instruction: faults for a divisor of 0 and for INT_MIN / -1.
int DivideInHardware(int dividend, int divisor);

// Sets every callee-saved register that the frame pointer does not hold to all ones,
// then loads from address: a fault there leaves them so, unless the guard restores them.
void LoadWithCalleeSavedRegistersClobbered(const void* address);

#ifdef _WIN32
// An undefined instruction (ud2).
void ExecuteIllegalInstruction();

// A breakpoint instruction (int3, one byte).
void ExecuteBreakpoint();

// Sets the x87 control word to round upwards and fills the whole x87 register stack,
// then loads from address.
void LoadWithFullX87Stack(const void* address);

// The x87 control word of the calling thread.
unsigned short X87ControlWord();
void SetX87ControlWord(unsigned short word);

// The SSE control and status register of the calling thread.
unsigned Mxcsr();
void SetMxcsr(unsigned value);

// Sets MXCSR to round towards zero with every exception masked, then loads from address.
void LoadWithMxcsrChanged(const void* address);
#endif

#endif
