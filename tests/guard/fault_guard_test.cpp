// The fault guard on both targets: which faults end the guarded work, what survives
// them (the caller's state, the clean-up, nesting, other threads), and that the thread
// works normally afterwards.
#include "filter/fault_guard.h"

#include "filter/wait_cursor.h"
#include "filter/win32.h"
#include "tests/support/cursor_count.h"
#include "tests/support/fault_triggers.h"

#ifndef _WIN32
#include "platform/platform_testing.h"
#endif

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace {

FaultPages g_pages;

void NoFault() {}
void ReadNoAccessPage() {
    LoadInt(g_pages.noAccess);
}
void WriteReadOnlyPage() {
    StoreInt(g_pages.readOnly, 1);
}
void ReadNullAddress() {
    LoadInt(nullptr);
}
void DivideByZero() {
    DivideInHardware(1, 0);
}
void DivideMostNegativeByMinusOne() {
    DivideInHardware(INT_MIN, -1);
}
#ifdef _WIN32
void RaiseCustomException() {
    RaiseException(0xE0471234, 0, 0, nullptr);
}
void RaiseNoncontinuableException() {
    RaiseException(0xE0471235, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}
#else
void ReadBeyondEndOfFile() {
    LoadInt(g_pages.beyondFile);
}
#endif

struct FaultCase {
    const char* name;
    void (*trigger)();
    int faults;
};

const FaultCase kFaultCases[] = {
    {"no fault", NoFault, 0},
    {"read from a no-access page", ReadNoAccessPage, 1},
    {"write to a read-only page", WriteReadOnlyPage, 1},
    {"read from address 0", ReadNullAddress, 1},
    {"integer divide by zero", DivideByZero, 1},
    {"INT_MIN / -1", DivideMostNegativeByMinusOne, 1},
#ifdef _WIN32
    {"illegal instruction", ExecuteIllegalInstruction, 1},
    {"RaiseException with a code of our own", RaiseCustomException, 1},
    {"RaiseException, not continuable", RaiseNoncontinuableException, 1},
#else
    {"read beyond the end of a mapped file", ReadBeyondEndOfFile, 1},
#endif
};

// What one guarded call did, kept outside its frames.
struct StepWork {
    void (*trigger)();
    int beforeFault;
    int afterFault;
};

void TriggerBetweenTwoSteps(void* context) {
    StepWork* work = static_cast<StepWork*>(context);
    work->beforeFault = 1;
    work->trigger();
    work->afterFault = 1;
}

int RunStepWork(void (*trigger)(), StepWork* work) {
    *work = StepWork{trigger, 0, 0};
    return RunGuarded(TriggerBetweenTwoSteps, work);
}

class FaultGuardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        MapFaultPages(&g_pages);
    }
    static void TearDownTestSuite() {
        UnmapFaultPages(&g_pages);
    }
    void SetUp() override {
        ASSERT_NE(g_pages.noAccess, nullptr);
        ASSERT_NE(g_pages.readOnly, nullptr);
#ifndef _WIN32
        ASSERT_NE(g_pages.beyondFile, nullptr);
#endif
    }
};

TEST_F(FaultGuardTest, EachFaultEndsTheWorkAtTheFault) {
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        StepWork work;
        EXPECT_EQ(RunStepWork(c.trigger, &work), c.faults ? 0 : 1);
        EXPECT_EQ(work.beforeFault, 1);
        EXPECT_EQ(work.afterFault, c.faults ? 0 : 1) << "the work went on after the fault";
    }
}

void ClobberThenFault(void*) {
    LoadWithCalleeSavedRegistersClobbered(g_pages.noAccess);
}

TEST_F(FaultGuardTest, TheCallersRegistersAndLocalsSurviveAFault) {
    // Values live across the call sit in callee-saved registers or in the caller's
    // frame; the work overwrites those registers before it faults.
    volatile int seed = 3;
    int a = seed * 5, b = seed * 7, c = seed * 11, d = seed * 13, e = seed * 17;
    EXPECT_EQ(RunGuarded(ClobberThenFault, nullptr), 0);
    EXPECT_EQ(a, 15);
    EXPECT_EQ(b, 21);
    EXPECT_EQ(c, 33);
    EXPECT_EQ(d, 39);
    EXPECT_EQ(e, 51);
}

// Three guards inside each other, as an import nests them; the one at faultDepth
// (1 to 3, 0 for none) faults.
struct Nest {
    int faultDepth;
    int depth;
    int innerResult[4]; // what the guard around depth k returned, at index k
    int finished[4];    // depth k's work reached its end
};

void NestLevel(void* context) {
    Nest* nest = static_cast<Nest*>(context);
    int level = ++nest->depth;
    if (level == nest->faultDepth)
        ReadNoAccessPage();
    if (level < 3) {
        nest->innerResult[level + 1] = RunGuarded(NestLevel, nest);
        nest->depth = level;
    }
    nest->finished[level] = 1;
}

TEST_F(FaultGuardTest, NestedGuardsEachCatchTheirOwnFault) {
    for (int faultDepth = 0; faultDepth <= 3; faultDepth++) {
        SCOPED_TRACE(testing::Message() << "fault at depth " << faultDepth);
        Nest nest = {};
        nest.faultDepth = faultDepth;
        nest.innerResult[1] = RunGuarded(NestLevel, &nest);
        for (int level = 1; level <= 3; level++) {
            SCOPED_TRACE(testing::Message() << "depth " << level);
            bool reached = faultDepth == 0 || level <= faultDepth;
            EXPECT_EQ(nest.innerResult[level], reached ? (level == faultDepth ? 0 : 1) : 0);
            EXPECT_EQ(nest.finished[level], reached && level != faultDepth ? 1 : 0);
        }
    }
}

// One of eight threads' share: every third call faults, in a way that depends on the
// thread; the other calls return normally.
void GuardedCallsOnOneThread(int thread, int* wrong) {
    void (*const triggers[])() = {ReadNoAccessPage, DivideByZero, ReadNullAddress};
    for (int i = 0; i < 2000; i++) {
        int fault = (i + thread) % 3 == 0;
        StepWork work;
        int returned = RunStepWork(fault ? triggers[thread % 3] : NoFault, &work);
        if (returned != !fault || work.beforeFault != 1 || work.afterFault != !fault)
            (*wrong)++;
    }
}

TEST_F(FaultGuardTest, ThreadsFaultAndReturnAtTheSameTime) {
    const int kThreads = 8;
    int wrong[kThreads] = {};
    std::thread threads[kThreads];
    for (int t = 0; t < kThreads; t++)
        threads[t] = std::thread(GuardedCallsOnOneThread, t, &wrong[t]);
    for (int t = 0; t < kThreads; t++)
        threads[t].join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// A guarded call as the conversions make it: the work takes a heap block and shows the
// wait cursor, then faults; the caller releases both.
struct ConversionLike {
    HANDLE heap;
    void* block;
    WaitCursor cursor;
    int cursorShown;
};

void AllocateShowCursorThenFault(void* context) {
    ConversionLike* c = static_cast<ConversionLike*>(context);
    c->block = HeapAlloc(c->heap, 0, 64);
    ShowWaitCursor(&c->cursor);
    c->cursorShown = 1;
    ReadNoAccessPage();
}

#if defined(_WIN32) && !defined(_WIN64)
// The head of the thread's exception registration chain, at FS:[0] (32-bit only: x64
// finds handlers in the unwind tables).
void* ExceptionChainHead() {
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}
#endif

TEST_F(FaultGuardTest, TenThousandFaultsLeaveNothingBehind) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    HCURSOR entryCursor = GetCursor();
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    int displayCount = CursorDisplayCount();
#if defined(_WIN32) && !defined(_WIN64)
    void* chain = ExceptionChainHead();
#elif !defined(_WIN32)
    int64_t blocks = PlatformLiveHeapBlocks();
#endif
    int caught = 0, cleanedUp = 0;
    for (int i = 0; i < 10000; i++) {
        ConversionLike c = {heap, nullptr, {}, 0};
        if (!RunGuarded(AllocateShowCursorThenFault, &c))
            caught++;
        if (c.block && HeapFree(heap, 0, c.block))
            cleanedUp++;
        if (c.cursorShown)
            RestoreCursor(&c.cursor);
    }
    EXPECT_EQ(caught, 10000);
    EXPECT_EQ(cleanedUp, 10000);
    EXPECT_EQ(CursorDisplayCount(), displayCount);
    EXPECT_EQ(GetCursor(), arrow);
    SetCursor(entryCursor);
#if defined(_WIN32) && !defined(_WIN64)
    EXPECT_EQ(ExceptionChainHead(), chain);
#elif !defined(_WIN32)
    EXPECT_EQ(PlatformLiveHeapBlocks(), blocks);
#endif
    HeapDestroy(heap);
}

#ifdef _WIN32
struct ProbeWork {
    BOOL bad;
    int finished;
};

// Windows' own pointer check catches its fault with a handler of its own, inside ours.
void ProbeNoAccessPage(void* context) {
    ProbeWork* work = static_cast<ProbeWork*>(context);
    work->bad = IsBadReadPtr(g_pages.noAccess, 4);
    work->finished = 1;
}
#endif

TEST_F(FaultGuardTest, TheThreadWorksNormallyAfterFaults) {
    StepWork work;
    for (int i = 0; i < 100; i++)
        RunStepWork(i % 2 ? ReadNoAccessPage : DivideByZero, &work);

    EXPECT_EQ(RunStepWork(NoFault, &work), 1);
    EXPECT_EQ(work.afterFault, 1);
    volatile double third = 1.0 / 3.0;
    EXPECT_DOUBLE_EQ(third * 3.0, 1.0);
    int caught = 0;
    try {
        throw 7;
    } catch (int thrown) {
        caught = thrown;
    }
    EXPECT_EQ(caught, 7) << "C++ exceptions still work";
#ifdef _WIN32
    ProbeWork probe = {FALSE, 0};
    EXPECT_EQ(RunGuarded(ProbeNoAccessPage, &probe), 1);
    EXPECT_TRUE(probe.bad);
    EXPECT_EQ(probe.finished, 1);
#endif
}

#ifdef _WIN32
void FillX87StackThenFault(void*) {
    LoadWithFullX87Stack(g_pages.noAccess);
}

TEST_F(FaultGuardTest, FloatingPointWorksAfterAFaultWithTheX87StackFull) {
    // Rounding towards minus infinity, 53-bit precision: not the unit's reset state.
    unsigned short entryWord = X87ControlWord();
    unsigned short ownWord = static_cast<unsigned short>((entryWord & ~0x0F00u) | 0x0600u);
    SetX87ControlWord(ownWord);
    EXPECT_EQ(RunGuarded(FillX87StackThenFault, nullptr), 0);
    unsigned short afterWord = X87ControlWord();
    SetX87ControlWord(entryWord);
    EXPECT_EQ(afterWord, ownWord) << "the control word of the caller is kept";
    volatile double a = 1.5, b = 2.25;
    EXPECT_EQ(a * b + a, 4.875) << "the x87 register stack was emptied";
    // long double is the x87 unit's on both widths (double is SSE's on x64).
    volatile long double c = 1.5L, d = 2.25L;
    EXPECT_EQ(c * d + c, 4.875L) << "the x87 register stack was emptied";
}
#endif

#ifdef _WIN64
void ChangeMxcsrThenFault(void*) {
    LoadWithMxcsrChanged(g_pages.noAccess);
}

TEST_F(FaultGuardTest, TheCallersMxcsrIsKeptAfterAFault) {
    // The x64 convention has the callee keep MXCSR's control bits; the caller's here
    // round towards minus infinity, the work's towards zero.
    const unsigned entry = Mxcsr();
    const unsigned own = (entry & ~0x6000u) | 0x2000u;
    SetMxcsr(own);
    EXPECT_EQ(RunGuarded(ChangeMxcsrThenFault, nullptr), 0);
    const unsigned after = Mxcsr();
    SetMxcsr(entry);
    EXPECT_EQ(after & 0xFFC0u, own & 0xFFC0u) << "MXCSR's control bits of the caller";
}
#endif

#ifdef _WIN32
// What reached the host's own last-chance handler (the process's unhandled-exception
// filter, which the system calls for what no frame's handler took).
struct HostSeen {
    LONG exceptions;
    DWORD code;
    DWORD thread;
    void* page; // the host's own no-access page
};

HostSeen g_host;

// Records the exception and lets the program go on: a breakpoint instruction (reported
// at its own address) continues after it, a read from the host's page makes it readable
// and is retried. Anything else, or a loop, goes on to end the process.
LONG WINAPI HostLastChanceFilter(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (InterlockedIncrement(&g_host.exceptions) > 4)
        return EXCEPTION_CONTINUE_SEARCH;
    g_host.code = record->ExceptionCode;
    g_host.thread = GetCurrentThreadId();
    DWORD old = 0;
    const unsigned char* at = static_cast<const unsigned char*>(record->ExceptionAddress);
    if (record->ExceptionCode == EXCEPTION_BREAKPOINT && at && *at == 0xCC) {
#ifdef _WIN64
        pointers->ContextRecord->Rip = reinterpret_cast<DWORD64>(at + 1);
#else
        pointers->ContextRecord->Eip = reinterpret_cast<DWORD>(at + 1);
#endif
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
        reinterpret_cast<void*>(record->ExceptionInformation[1]) == g_host.page &&
        VirtualProtect(g_host.page, 4096, PAGE_READONLY, &old))
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

// Exceptions the guard does not own, raised while guards are in use: they must reach
// the host as if there were no guard.
class HostExceptionTest : public FaultGuardTest {
  protected:
    void SetUp() override {
        FaultGuardTest::SetUp();
        g_host = HostSeen{};
        g_host.page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
        ASSERT_NE(g_host.page, nullptr);
        previous_ = SetUnhandledExceptionFilter(HostLastChanceFilter);
    }
    void TearDown() override {
        SetUnhandledExceptionFilter(previous_);
        if (g_host.page)
            VirtualFree(g_host.page, 0, MEM_RELEASE);
    }
    LPTOP_LEVEL_EXCEPTION_FILTER previous_ = nullptr;
};

TEST_F(HostExceptionTest, ABreakpointInGuardedWorkGoesOnToTheHost) {
    StepWork work;
    EXPECT_EQ(RunStepWork(ExecuteBreakpoint, &work), 1);
    EXPECT_EQ(work.afterFault, 1) << "the host let the work go on";
    EXPECT_EQ(g_host.exceptions, 1);
    EXPECT_EQ(g_host.code, DWORD(EXCEPTION_BREAKPOINT));
}

TEST_F(HostExceptionTest, TheHostsOwnFaultAfterGuardedCallsReachesTheHost) {
    StepWork work;
    EXPECT_EQ(RunStepWork(ReadNoAccessPage, &work), 0);
    EXPECT_EQ(RunStepWork(NoFault, &work), 1);
    EXPECT_EQ(g_host.exceptions, 0) << "the guarded fault stayed in its guard";
    LoadInt(g_host.page);
    EXPECT_EQ(g_host.exceptions, 1);
    EXPECT_EQ(g_host.code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(g_host.thread, GetCurrentThreadId());
}

// A guarded call that waits, inside its guard, until it is told to finish.
struct WaitingWork {
    HANDLE inside;
    HANDLE finish;
    int finished;
};

void SignalThenWaitInsideTheGuard(void* context) {
    WaitingWork* work = static_cast<WaitingWork*>(context);
    SetEvent(work->inside);
    WaitForSingleObject(work->finish, 10000);
    work->finished = 1;
}

TEST_F(HostExceptionTest, AFaultOnAnotherThreadWhileOneIsInsideAGuardedCallReachesTheHost) {
    WaitingWork work = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, FALSE, nullptr), 0};
    ASSERT_NE(work.inside, nullptr);
    ASSERT_NE(work.finish, nullptr);
    int guarded = -1;
    std::thread inGuard([&] { guarded = RunGuarded(SignalThenWaitInsideTheGuard, &work); });
    EXPECT_EQ(WaitForSingleObject(work.inside, 10000), WAIT_OBJECT_0);
    DWORD faultingThread = 0;
    std::thread faulting([&] {
        faultingThread = GetCurrentThreadId();
        LoadInt(g_host.page);
    });
    faulting.join();
    SetEvent(work.finish);
    inGuard.join();
    EXPECT_EQ(guarded, 1) << "the guarded call was not ended by the other thread's fault";
    EXPECT_EQ(work.finished, 1);
    EXPECT_EQ(g_host.exceptions, 1);
    EXPECT_EQ(g_host.code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(g_host.thread, faultingThread);
    CloseHandle(work.inside);
    CloseHandle(work.finish);
}
#endif

} // namespace
