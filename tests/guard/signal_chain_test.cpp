// Natively: what the fault guard's signal handlers leave to the handlers that were
// installed before them: faults outside any guard, faults on threads without a guard,
// and signals that a process sends.
#include "filter/fault_guard.h"

#include "platform/platform_guard.h"
#include "tests/support/fault_triggers.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE};

FaultPages g_pages;

// The host's own handler: it counts, and recovers from a fault by jumping back to the
// test, or returns when told to (for a signal that was sent, not a fault).
sigjmp_buf g_hostResume;
volatile sig_atomic_t g_hostRuns = 0;
volatile sig_atomic_t g_hostSignal = 0;
volatile sig_atomic_t g_hostReturns = 0;
void* volatile g_hostAddress = nullptr;

void HostHandler(int signal) {
    g_hostRuns = g_hostRuns + 1;
    g_hostSignal = signal;
    if (!g_hostReturns)
        siglongjmp(g_hostResume, 1);
}

void HostInfoHandler(int signal, siginfo_t* info, void*) {
    g_hostAddress = info->si_addr;
    HostHandler(signal);
}

void ReadNoAccessPage() {
    LoadInt(g_pages.noAccess);
}
void ReadBeyondEndOfFile() {
    LoadInt(g_pages.beyondFile);
}
void DivideByZero() {
    DivideInHardware(1, 0);
}

struct SignalCase {
    const char* name;
    int signal;
    void (*trigger)();
    void* const* address; // where the fault is reported, when the signal tells
};

const SignalCase kSignalCases[] = {
    {"SIGSEGV", SIGSEGV, ReadNoAccessPage, &g_pages.noAccess},
    {"SIGBUS", SIGBUS, ReadBeyondEndOfFile, &g_pages.beyondFile},
    {"SIGFPE", SIGFPE, DivideByZero, nullptr},
};

void RunTrigger(void* context) {
    reinterpret_cast<const SignalCase*>(context)->trigger();
}

// Puts a host handler (or an action) underneath the guard's handlers for all three
// signals, as a host that installed its own before it loaded the module; TearDown puts
// back what the test program had.
class SignalChainTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        MapFaultPages(&g_pages);
    }
    static void TearDownTestSuite() {
        UnmapFaultPages(&g_pages);
    }
    void SetUp() override {
        ASSERT_NE(g_pages.noAccess, nullptr);
        ASSERT_NE(g_pages.beyondFile, nullptr);
        g_hostRuns = 0;
        g_hostSignal = 0;
        g_hostReturns = 0;
        g_hostAddress = nullptr;
    }
    void TearDown() override {
        PutBack();
    }
    void PutBack() {
        if (!underneath)
            return;
        underneath = false;
        PlatformRemoveFaultHandlers();
        for (int i = 0; i < 3; i++)
            sigaction(kSignals[i], &saved[i], nullptr);
        EXPECT_TRUE(PlatformInstallFaultHandlers());
    }
    void PutUnderneath(const struct sigaction& host) {
        PlatformRemoveFaultHandlers();
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(sigaction(kSignals[i], &host, &saved[i]), 0);
        underneath = true;
        ASSERT_TRUE(PlatformInstallFaultHandlers());
    }
    struct sigaction saved[3];
    bool underneath = false;
};

struct sigaction HostAction(bool withInfo) {
    struct sigaction host = {};
    if (withInfo) {
        host.sa_sigaction = HostInfoHandler;
        host.sa_flags = SA_SIGINFO;
    } else {
        host.sa_handler = HostHandler;
    }
    sigemptyset(&host.sa_mask);
    return host;
}

// 1 when trigger faulted and the host's handler jumped back here.
int FaultOutsideAnyGuard(void (*trigger)()) {
    if (sigsetjmp(g_hostResume, 1) != 0)
        return 1;
    trigger();
    return 0;
}

TEST_F(SignalChainTest, FaultsOutsideAGuardReachTheHostsHandler) {
    for (bool withInfo : {false, true}) {
        SCOPED_TRACE(withInfo ? "SA_SIGINFO handler" : "plain handler");
        PutBack();
        PutUnderneath(HostAction(withInfo));
        for (const SignalCase& c : kSignalCases) {
            SCOPED_TRACE(c.name);
            g_hostRuns = 0;
            g_hostAddress = nullptr;
            EXPECT_EQ(FaultOutsideAnyGuard(c.trigger), 1);
            EXPECT_EQ(g_hostRuns, 1);
            EXPECT_EQ(g_hostSignal, c.signal);
            if (withInfo && c.address) {
                EXPECT_EQ(g_hostAddress, *c.address);
            }

            // Inside a guard the same fault is the guard's, and the host sees nothing.
            EXPECT_EQ(RunGuarded(RunTrigger, const_cast<SignalCase*>(&c)), 0);
            EXPECT_EQ(g_hostRuns, 1);
        }
    }
}

void RaiseSegvAndGoOn(void* context) {
    raise(SIGSEGV);
    *static_cast<int*>(context) = 1;
}

TEST_F(SignalChainTest, ASignalThatIsSentIsNotTakenForAFault) {
    PutUnderneath(HostAction(true));
    g_hostReturns = 1;
    int finished = 0;
    EXPECT_EQ(RunGuarded(RaiseSegvAndGoOn, &finished), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(g_hostRuns, 1);
    EXPECT_EQ(g_hostSignal, SIGSEGV);
}

// Inside a guard on this thread, another thread with no guard of its own faults.
void FaultOnAnUnguardedThread(void* context) {
    const SignalCase* c = static_cast<const SignalCase*>(context);
    std::thread other(c->trigger);
    other.join();
}

void DieOfAnUnguardedFault(const SignalCase& c) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    PlatformRemoveFaultHandlers();
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(c.signal, &defaultAction, nullptr);
    PlatformInstallFaultHandlers();
    RunGuarded(FaultOnAnUnguardedThread, const_cast<SignalCase*>(&c));
}

TEST_F(SignalChainTest, TheDefaultActionStillEndsTheProcess) {
    for (const SignalCase& c : kSignalCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(DieOfAnUnguardedFault(c), ::testing::KilledBySignal(c.signal), "");
    }
}

} // namespace
