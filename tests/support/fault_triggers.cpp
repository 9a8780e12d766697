// Fault triggers for the fault guard's tests: pages that fault, and single instructions
// in inline assembly that touch them or divide.
#include "tests/support/fault_triggers.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Supplies pages that fault and the single instructions that touch them. A test fills a FaultPages
// with MapFaultPages, passes one of its pointers to a load or store, and gives the pages back with
// UnmapFaultPages. Some loads first change registers or floating-point control state, so that what
// is left after a fault can be examined; the control word and MXCSR accessors read that state and
// set it.
const unsigned kPageBytes = 4096;

#ifdef _WIN32
void* PageWithProtection(DWORD protection) {
    void* page = VirtualAlloc(nullptr, kPageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    DWORD old = 0;
    // A page whose protection cannot be changed is released, so the result is either a page with
    // the protection asked for or null.
    if (page && !VirtualProtect(page, kPageBytes, protection, &old)) {
        VirtualFree(page, 0, MEM_RELEASE);
        return nullptr;
    }
    return page;
}

void Unmap(void* page) {
    if (page)
        VirtualFree(page, 0, MEM_RELEASE);
}
#else
void* PageWithProtection(int protection) {
    void* page = mmap(nullptr, kPageBytes, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null; it is turned into null because
    // Unmap and the callers test for that.
    return page == MAP_FAILED ? nullptr : page;
}

// Reading a shared mapping of a file beyond its end raises SIGBUS.
void* PageBeyondEndOfFile() {
    // A new memory file has length 0, so the whole mapped page lies beyond its end.
    int file = memfd_create("guard-test", 0);
    if (file < 0)
        return nullptr;
    void* page = mmap(nullptr, kPageBytes, PROT_READ, MAP_SHARED, file, 0);
    // The mapping keeps the file alive by itself, so the descriptor can go at once.
    close(file);
    return page == MAP_FAILED ? nullptr : page;
}

void Unmap(void* page) {
    if (page)
        munmap(page, kPageBytes);
}
#endif

} // namespace

void MapFaultPages(FaultPages* pages) {
#ifdef _WIN32
    pages->noAccess = PageWithProtection(PAGE_NOACCESS);
    pages->readOnly = PageWithProtection(PAGE_READONLY);
    pages->beyondFile = nullptr;
#else
    pages->noAccess = PageWithProtection(PROT_NONE);
    pages->readOnly = PageWithProtection(PROT_READ);
    pages->beyondFile = PageBeyondEndOfFile();
#endif
}

// Unmap skips null, so pages the system did not give need no special case, and the reset makes a
// second call harmless.
void UnmapFaultPages(FaultPages* pages) {
    Unmap(pages->noAccess);
    Unmap(pages->readOnly);
    Unmap(pages->beyondFile);
    *pages = FaultPages{};
}

int LoadInt(const void* address) {
    int value;
    // volatile keeps the load even when its value is not used, and the memory clobber stops the
    // compiler from carrying cached memory values across it.
    asm volatile("movl (%1), %0" : "=r"(value) : "r"(address) : "memory");
    return value;
}

void StoreInt(void* address, int value) {
    asm volatile("movl %1, (%0)" : : "r"(address), "r"(value) : "memory");
}

int DivideInHardware(int dividend, int divisor) {
    int quotient;
    // idivl divides the 64-bit edx:eax, so cltd first spreads the dividend's sign into edx: -7 / 2
    // runs with edx = -1 and gives -3.
    asm volatile("cltd\n\t"
                 "idivl %2"
                 : "=a"(quotient)
                 : "0"(dividend), "r"(divisor)
                 : "edx", "cc", "memory");
    return quotient;
}

// The address travels in the cx register, which the callee need not keep, so filling the others
// does not destroy it. The clobber lists make the compiler save and restore the filled registers
// around a normal return; a fault that leaves the function early skips that restoring.
void LoadWithCalleeSavedRegistersClobbered(const void* address) {
#if defined(_WIN64)
    // The x64 Windows convention also has the callee keep RSI and RDI.
    asm volatile("movq $-1, %%rbx\n\t"
                 "movq $-1, %%rsi\n\t"
                 "movq $-1, %%rdi\n\t"
                 "movq $-1, %%r12\n\t"
                 "movq $-1, %%r13\n\t"
                 "movq $-1, %%r14\n\t"
                 "movq $-1, %%r15\n\t"
                 "movl (%0), %%eax"
                 :
                 : "c"(address)
                 : "rax", "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "memory");
#elif defined(__x86_64__)
    asm volatile("movq $-1, %%rbx\n\t"
                 "movq $-1, %%r12\n\t"
                 "movq $-1, %%r13\n\t"
                 "movq $-1, %%r14\n\t"
                 "movq $-1, %%r15\n\t"
                 "movl (%0), %%eax"
                 :
                 : "c"(address)
                 : "rax", "rbx", "r12", "r13", "r14", "r15", "memory");
#else
    asm volatile("movl $-1, %%ebx\n\t"
                 "movl $-1, %%esi\n\t"
                 "movl $-1, %%edi\n\t"
                 "movl (%0), %%eax"
                 :
                 : "c"(address)
                 : "eax", "ebx", "esi", "edi", "memory");
#endif
}

#ifdef _WIN32
void ExecuteIllegalInstruction() {
    asm volatile("ud2" ::: "memory");
}

void ExecuteBreakpoint() {
    asm volatile("int3" ::: "memory");
}

void LoadWithFullX87Stack(const void* address) {
    // Bits 10 and 11 hold binary 10, which rounds upwards, and the six low bits mask the x87
    // exceptions.
    const unsigned short roundUp = 0x0B7F;
    // Eight pushes occupy all eight registers. When the load succeeds, fninit empties the stack
    // and sets the default control word, not the caller's earlier one; when it faults, fninit is
    // not reached and both changes stay.
    asm volatile("fldcw %1\n\t"
                 "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"
                 "fld1\n\tfld1\n\tfld1\n\tfld1\n\t"
                 "movl (%0), %%eax\n\t"
                 "fninit"
                 :
                 : "c"(address), "m"(roundUp)
                 : "eax", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)",
                   "memory");
}

unsigned short X87ControlWord() {
    unsigned short word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void SetX87ControlWord(unsigned short word) {
    asm volatile("fldcw %0" : : "m"(word));
}

unsigned Mxcsr() {
    unsigned value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void SetMxcsr(unsigned value) {
    asm volatile("ldmxcsr %0" : : "m"(value));
}

void LoadWithMxcsrChanged(const void* address) {
    // Bits 13 and 14 both set mean rounding towards zero; bits 7 to 12 mask the exceptions.
    const unsigned towardsZero = 0x7F80;
    // The register is not put back here, so the new rounding outlasts even a load that succeeds. A
    // caller saves the old value with Mxcsr and restores it with SetMxcsr.
    asm volatile("ldmxcsr %1\n\t"
                 "movl (%0), %%eax"
                 :
                 : "c"(address), "m"(towardsZero)
                 : "eax", "memory");
}
#endif
