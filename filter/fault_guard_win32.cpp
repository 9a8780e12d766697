// The fault guard on Windows: a frame-based exception handler of our own, since mingw's
// g++ has no __try. Each guarded call links a registration record into the thread's
// exception chain (FS:[0]), in its own stack frame, and takes every exception below it.
#include "filter/fault_guard.h"

#include "filter/fault_guard_codes.h"
#include "filter/win32.h"

extern "C" {
// Defined in assembly below: the guarded call, and the unwind back to its record.
int GuardedCall(void (*work)(void* context), void* context);
[[noreturn]] void GuardUnwindToRecord(void* record, EXCEPTION_RECORD* exception);
}

// On an exception the record's handler has the system unwind the frames between the
// fault and the record, then resumes in the guarded call's epilogue, which restores
// what the call saved on entry.
//
// GuardedCall(work, context), cdecl; returns 1 when work returned, 0 after an exception.
// Its frame, below the saved EBP: EBX, ESI, EDI, then the registration record {next,
// handler} at EBP-20 (so EBP is always the record's address + 20), then the x87 control
// word at EBP-24. Nothing on the way back out trusts a register but EBP.
//
// GuardResume is entered only from GuardUnwindToRecord, with EBP rebuilt from the
// record: it drops whatever the faulting work left on the stack and in the x87 unit
// (a fault can leave values on the x87 register stack), and leaves through the normal
// epilogue, which unlinks the record.
//
// The work is called as the compiler calls through a pointer under Control Flow Guard:
// the target goes to the check in ECX first (a system that enforces the guard ends the
// process there when the target is no function's start), and is kept in ESI, which the
// check leaves alone.
//
// GuardHandler is reached only from the system's exception dispatcher, so it is named
// where the system looks: in the handler table of the load configuration
// (filter/load_config.cpp), without which a system with SafeSEH refuses to call it, and
// in Control Flow Guard's table of functions whose address is taken, since only this
// code refers to it.
//
// GuardUnwindToRecord(record, exception) asks RtlUnwind to call every handler between
// the head of the chain and the record for the unwind and to unlink them, so that the
// record heads the chain again. Execution continues after the call to RtlUnwind whether
// the system returns there or jumps to the target address, which is the same place.
asm(R"(
    .text
    .p2align 4
_GuardedCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $_GuardHandler
    pushl %fs:0
    movl %esp, %fs:0
    subl $4, %esp
    fnstcw (%esp)
    movl 8(%ebp), %esi
    movl %esi, %ecx
    call *___guard_check_icall_fptr
    andl $-16, %esp
    subl $12, %esp
    pushl 12(%ebp)
    call *%esi
    movl $1, %eax
GuardEpilogue:
    movl -20(%ebp), %ecx
    movl %ecx, %fs:0
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
GuardResume:
    leal -24(%ebp), %esp
    cld
    fninit
    fldcw (%esp)
    xorl %eax, %eax
    jmp GuardEpilogue

    .p2align 4
_GuardUnwindToRecord:
    movl 4(%esp), %eax
    movl 8(%esp), %ecx
    pushl $0
    pushl %ecx
    pushl $GuardAfterUnwind
    pushl %eax
    call *__imp__RtlUnwind@16
GuardAfterUnwind:
    movl %fs:0, %eax
    leal 20(%eax), %ebp
    jmp GuardResume

    .section .rdata,"dr"
    .p2align 2
    .globl _GuardSafeHandlerTable
_GuardSafeHandlerTable:
    .rva _GuardHandler
    .globl _GuardSafeHandlerCount
    .set _GuardSafeHandlerCount, 1

    .section .gfids$y,"dr"
    .symidx _GuardHandler
)");

// The record's handler, called by the system's exception dispatcher with the record's
// address as the establisher frame. It takes what FaultGuardTakes names (the conversions
// treat any of those as a fault in the work) and lets the rest go on, as if the guard
// were not there; calls made during an unwind only let it pass. The dispatcher gives no
// promise about stack alignment, hence the realignment.
extern "C" __attribute__((force_align_arg_pointer)) EXCEPTION_DISPOSITION
GuardHandler(EXCEPTION_RECORD* exception, void* record, CONTEXT*, void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (!FaultGuardTakes(exception->ExceptionCode))
        return ExceptionContinueSearch;
    GuardUnwindToRecord(record, exception);
}

int RunGuarded(void (*work)(void* context), void* context) {
    return GuardedCall(work, context);
}
