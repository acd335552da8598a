// Interruptions on POSIX. A caught signal runs the hook in its handler and
// then ends the process by itself, at its default action, so that the
// parent sees the signal in the status. While held (a few calls at a time,
// while the list of new files changes or a new file goes into its place)
// the handler only notes the signal, and the release lets it through.
#include "runtime/posix/interruptions.h"

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int InterruptionSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void (*interruption_hook)() = nullptr;
bool caught = false;
volatile sig_atomic_t held = 0;
volatile sig_atomic_t waiting_signal = 0;

// Every call here is async-signal-safe.
[[noreturn]] void end_by(int signal) {
    interruption_hook();
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default is no end: none of these
}

void on_interruption(int signal) {
    if (held) {
        waiting_signal = signal;
        return;
    }
    end_by(signal);
}

}  // namespace

// A signal that the run was started with ignored (nohup's SIGHUP, a
// background job's SIGINT and SIGQUIT) stays ignored. A handler keeps every
// other signal blocked while it runs, and a call it breaks into goes on.
void posix_catch_interruptions(void (*hook)()) {
    interruption_hook = hook;
    if (caught) return;
    caught = true;
    struct sigaction action;
    action.sa_handler = on_interruption;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : InterruptionSignals) {
        struct sigaction before;
        if (sigaction(signal, &action, &before) == 0 && before.sa_handler == SIG_IGN) sigaction(signal, &before, nullptr);
    }
}

// The fences keep the compiler from moving the calls between hold and
// release out of the stretch. They are the compiler's own, which
// std::atomic_signal_fence is too: <atomic> brings the C++ library's thread
// support, made for glibc, which a build on musl cannot compile.
void posix_hold_interruptions() {
    held = 1;
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

void posix_release_interruptions() {
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    held = 0;
    const int signal = waiting_signal;
    if (signal != 0 && interruption_hook != nullptr) end_by(signal);
}
