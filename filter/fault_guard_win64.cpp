// The fault guard on 64-bit Windows. x64 has no exception chain on the stack: the
// system finds the handler of each frame in the module's unwind tables. So the guarded
// call is a function of our own whose unwind information names GuardHandler as its
// exception handler, which is what a compiler makes of __try/__except (mingw's g++ has
// no __try). This keeps the 32-bit guard's behaviour: the handler is called only for
// exceptions raised below the guarded call on its own thread, after every handler inside
// the work had its turn, and it unwinds the frames in between (RtlUnwindEx calls their
// handlers for the unwind) before the call returns. All its state is on the thread's own
// stack, so guards nest and many threads may be inside them at once. A vectored handler
// would not do: it is process-wide and runs before every frame's handler, so it sees the
// host's and other threads' exceptions first, pre-empts handlers inside the work (a
// host callback's own __try) and unwinds nothing.
#include "filter/fault_guard.h"

#include "filter/fault_guard_codes.h"
#include "filter/win32.h"

extern "C" {
// Defined in assembly below: the guarded call, and where it resumes after an exception.
int GuardedCall(void (*work)(void* context), void* context);
void GuardResume();
}

// GuardedCall(work, context); returns 1 when work returned, 0 after an exception.
// Its prologue saves every register the calling convention has the callee keep (RBX,
// RBP, RDI, RSI, R12-R15, XMM6-XMM15), recorded in its unwind information, then the x87
// control word and MXCSR at 32(%rsp), above the work's 32-byte home area.
//
// The work is called as the compiler calls through a pointer under Control Flow Guard:
// through the dispatch pointer, with the target in RAX, which checks the target (where
// the system enforces the guard) and makes the call with the arguments as they are.
//
// GuardHandler is reached only from the system's exception dispatcher, and GuardResume
// only from RtlUnwindEx, so this code names them where the system looks: GuardHandler
// in Control Flow Guard's table of functions whose address is taken, GuardResume in the
// table of exception-handling continuation targets, the one place a shadow stack lets
// an unwind resume that is not a return address.
//
// GuardResume is reached only from RtlUnwindEx, which restores the context of
// GuardedCall's frame (RSP as in the body) and jumps there: it drops whatever the
// faulting work left in the x87 unit, puts back the saved control words, and leaves
// through the normal epilogue, which restores every saved register from the frame, so
// nothing on the way out trusts a register but RSP.
asm(R"(
    .text
    .p2align 4
    .def GuardedCall; .scl 3; .type 32; .endef
    .seh_proc GuardedCall
    .seh_handler GuardHandler, @except
GuardedCall:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $216, %rsp
    .seh_stackalloc 216
    movaps %xmm6, 48(%rsp)
    .seh_savexmm %xmm6, 48
    movaps %xmm7, 64(%rsp)
    .seh_savexmm %xmm7, 64
    movaps %xmm8, 80(%rsp)
    .seh_savexmm %xmm8, 80
    movaps %xmm9, 96(%rsp)
    .seh_savexmm %xmm9, 96
    movaps %xmm10, 112(%rsp)
    .seh_savexmm %xmm10, 112
    movaps %xmm11, 128(%rsp)
    .seh_savexmm %xmm11, 128
    movaps %xmm12, 144(%rsp)
    .seh_savexmm %xmm12, 144
    movaps %xmm13, 160(%rsp)
    .seh_savexmm %xmm13, 160
    movaps %xmm14, 176(%rsp)
    .seh_savexmm %xmm14, 176
    movaps %xmm15, 192(%rsp)
    .seh_savexmm %xmm15, 192
    .seh_endprologue
    fnstcw 32(%rsp)
    stmxcsr 36(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    call *__guard_dispatch_icall_fptr(%rip)
    movl $1, %eax
GuardEpilogue:
    movaps 48(%rsp), %xmm6
    movaps 64(%rsp), %xmm7
    movaps 80(%rsp), %xmm8
    movaps 96(%rsp), %xmm9
    movaps 112(%rsp), %xmm10
    movaps 128(%rsp), %xmm11
    movaps 144(%rsp), %xmm12
    movaps 160(%rsp), %xmm13
    movaps 176(%rsp), %xmm14
    movaps 192(%rsp), %xmm15
    addq $216, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
GuardResume:
    cld
    fninit
    fldcw 32(%rsp)
    ldmxcsr 36(%rsp)
    xorl %eax, %eax
    jmp GuardEpilogue
    .seh_endproc

    .section .gfids$y,"dr"
    .symidx GuardHandler
    .section .gehcont$y,"dr"
    .symidx GuardResume
)");

// GuardedCall's exception handler, called by the dispatcher with the frame of the
// GuardedCall the exception was raised under as the establisher frame. It takes what
// FaultGuardTakes names and lets the rest go on, as if the guard were not there; calls
// made during an unwind only let it pass. RtlUnwindEx does not return here.
extern "C" EXCEPTION_DISPOSITION GuardHandler(EXCEPTION_RECORD* exception, void* frame,
                                              CONTEXT* context, DISPATCHER_CONTEXT* dispatcher) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!FaultGuardTakes(exception->ExceptionCode))
        return ExceptionContinueSearch;
    RtlUnwindEx(frame, reinterpret_cast<void*>(GuardResume), exception, nullptr, context,
                dispatcher->HistoryTable);
    return ExceptionContinueSearch;
}

int RunGuarded(void (*work)(void* context), void* context) {
    return GuardedCall(work, context);
}
