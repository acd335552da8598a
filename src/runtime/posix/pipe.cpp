// The POSIX command pipes: each command started by posix_spawn with a pipe
// for its standard input, and waited for when its stream closes.
#include "runtime/posix/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/posix/standard_descriptors.h"
#include "runtime/posix/stream_table.h"

extern char** environ;

namespace {

constexpr int WriteSignals[] = {SIGPIPE, SIGXFSZ};

// The posix_spawn calls return their error instead of setting errno.
bool succeeded(int error) {
    if (error != 0) errno = error;
    return error == 0;
}

// False when the shell could not be started, with the reason in errno.
bool start_shell(const char* command, int input, pid_t* process) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (!succeeded(posix_spawn_file_actions_init(&actions))) return false;
    if (!succeeded(posix_spawnattr_init(&attributes))) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The command gets the signal mask this process has, which is the one the
    // caller gave it plus the write signals blocked at start, less those: it
    // starts with the write signals unblocked and at their default action,
    // even where the caller blocked or ignored them.
    const sigset_t write_signals = posix_write_signals();
    sigset_t mask;
    bool mask_known = sigprocmask(SIG_BLOCK, nullptr, &mask) == 0;
    for (int signal : WriteSignals) mask_known = mask_known && sigdelset(&mask, signal) == 0;
    char shell[] = "sh", option[] = "-c";
    char* arguments[] = {shell, option, const_cast<char*>(command), nullptr};
    const bool started = mask_known && succeeded(posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO)) &&
                         succeeded(posix_spawnattr_setsigdefault(&attributes, &write_signals)) &&
                         succeeded(posix_spawnattr_setsigmask(&attributes, &mask)) &&
                         succeeded(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)) &&
                         succeeded(posix_spawn(process, "/bin/sh", &actions, &attributes, arguments, environ));
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

CommandEnd wait_for(pid_t process) {
    int status = 0;
    while (waitpid(process, &status, 0) < 0) {
        if (errno != EINTR) return {false, 0, {ReasonSource::CLibrary, errno}};
    }
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), {}};
    return {false, 0, {ReasonSource::Signal, WIFSIGNALED(status) ? WTERMSIG(status) : 0}};
}

// A parent that ignores SIGCHLD hands that on, and then a command that ends
// is reaped unseen: waitpid finds no child and no status. Put back to its
// default here, before a command starts, it costs a run without a command
// nothing; the command starts with it at its default too.
bool child_signal_at_default() {
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    return sigaction(SIGCHLD, &by_default, nullptr) == 0;
}

}  // namespace

sigset_t posix_write_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : WriteSignals) sigaddset(&signals, signal);
    return signals;
}

Opened posix_open_pipe(const char* command) {
    int ends[2];
    // The command inherits the standard descriptors, held as a file's open
    // would hold them, and neither end of the pipe takes one.
    if (!posix_hold_closed_standard_descriptors() || !child_signal_at_default() || pipe2(ends, O_CLOEXEC) != 0) {
        return {nullptr, {ReasonSource::CLibrary, errno}};
    }
    // The command still running is kept in its stream.
    Stream* stream = posix_stream_on(ends[1], FileAccess::Write);
    pid_t process;
    const bool started = stream != nullptr && start_shell(command, ends[0], &process);
    const Reason reason = {ReasonSource::CLibrary, errno};
    close(ends[0]);
    if (!started) {
        close(ends[1]);
        if (stream != nullptr) free_stream(*stream);
        return {nullptr, reason};
    }
    stream->command = process;
    return {stream, {}};
}

CommandEnd posix_close_pipe(Stream* stream) {
    const pid_t command = stream->command;
    if (command == 0) return {false, 0, {ReasonSource::CLibrary, EBADF}};
    (void)posix_close_file(stream);
    return wait_for(command);
}
