// The Linux fault guard: one handler for SIGSEGV, SIGBUS and SIGFPE, and a per-thread
// chain of resume points. The handler acts only for a thread that is inside a guard and
// passes everything else on to the action that was installed before it.
#include "platform/platform_guard.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

// The resume point of one guarded call, in that call's own stack frame. Each thread's
// innermost guard heads its chain; outer leads to the guard around it.
struct GuardRecord {
    sigjmp_buf resume;
    GuardRecord* outer;
};

const int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE};
const int kSignalCount = 3;

// Static TLS: the handler reads it on any thread, at any moment, and must not run into
// the lazy allocation that dynamic TLS of a loaded library may do on first access.
thread_local GuardRecord* t_innermost __attribute__((tls_model("initial-exec"))) = nullptr;

// The actions found before ours, written under g_installLock before ours goes in and
// only read by the handler afterwards. The lock serialises installing and removing;
// guarded calls and the handler take no lock.
struct sigaction g_previous[kSignalCount];
std::mutex g_installLock;
int g_installCount = 0;

int SlotOf(int signal) {
    for (int i = 0; i < kSignalCount; i++) {
        if (kGuardedSignals[i] == signal)
            return i;
    }
    return 0;
}

// The kernel reports a fault of the current instruction with a positive si_code; a
// signal sent with kill, raise or sigqueue carries SI_USER, SI_TKILL or SI_QUEUE,
// which are zero or negative.
bool RaisedByProcessor(const siginfo_t* info) {
    return info && info->si_code > 0;
}

// Hands the signal to the action that was there before ours, as the kernel would have.
void PassOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = g_previous[SlotOf(signal)];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN && !RaisedByProcessor(info))
        return;
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // The default action ends the process, and the kernel does not let a processor
        // fault be ignored either. Once the default is back in force, a faulting
        // instruction faults again as this handler returns; a sent signal is raised
        // again and delivered then.
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        if (!RaisedByProcessor(info))
            raise(signal);
        return;
    }
    previous.sa_handler(signal);
}

void FaultHandler(int signal, siginfo_t* info, void* context) {
    GuardRecord* record = t_innermost;
    if (record && RaisedByProcessor(info)) {
        t_innermost = record->outer;
        siglongjmp(record->resume, 1);
    }
    int savedErrno = errno;
    PassOn(signal, info, context);
    errno = savedErrno;
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == FaultHandler;
}

} // namespace

int PlatformInstallFaultHandlers(void) {
    std::lock_guard<std::mutex> guard(g_installLock);
    if (g_installCount > 0) {
        g_installCount++;
        return 1;
    }
    struct sigaction ours = {};
    ours.sa_sigaction = FaultHandler;
    // On the host's alternate stack if it set one up; restarting keeps the system calls
    // of a host handler that we pass a signal on to as they were.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; i++) {
        // The previous action is read before ours goes in, so that the handler never
        // sees it half written. Ours may still be in place from an earlier install that
        // could not be undone; then what it passes on to stays as it was.
        struct sigaction current;
        int failed = sigaction(kGuardedSignals[i], nullptr, &current) != 0;
        if (!failed && !IsOurs(current))
            g_previous[i] = current;
        if (!failed)
            failed = sigaction(kGuardedSignals[i], &ours, nullptr) != 0;
        if (failed) {
            for (int j = 0; j < i; j++)
                sigaction(kGuardedSignals[j], &g_previous[j], nullptr);
            return 0;
        }
    }
    g_installCount = 1;
    return 1;
}

void PlatformRemoveFaultHandlers(void) {
    std::lock_guard<std::mutex> guard(g_installLock);
    if (g_installCount == 0 || --g_installCount > 0)
        return;
    for (int i = 0; i < kSignalCount; i++) {
        struct sigaction current;
        if (sigaction(kGuardedSignals[i], nullptr, &current) == 0 && IsOurs(current))
            sigaction(kGuardedSignals[i], &g_previous[i], nullptr);
    }
}

int PlatformRunGuarded(void (*work)(void* context), void* context) {
    GuardRecord record;
    record.outer = t_innermost;
    // The signal mask is saved, so that the jump back from the handler also unblocks
    // the signal that the handler was running for.
    if (sigsetjmp(record.resume, 1) != 0)
        return 0; // the handler has already unlinked the record
    t_innermost = &record;
    work(context);
    t_innermost = record.outer;
    return 1;
}
