// The POSIX process start: the write signals blocked, and the command line
// composed from the argument vector, or a vector that no command line can
// carry refused; and the guard that holds closed standard descriptors by
// the root folder, which the opens call when they find one.
#include "runtime/process_start.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <new>

#include "runtime/argument_refusal.h"
#include "runtime/composed_command_line.h"
#include "runtime/platform_c_library.h"
#include "runtime/program_name.h"
#include "runtime/posix/pipe.h"
#include "runtime/posix/process_start.h"

namespace {

// The command line lives to the end of the run. Made in storage of its own,
// it is not destroyed at exit, which would only cost time there.
alignas(Text) unsigned char command_line_storage[sizeof(Text)];
const Text* composed_command_line = nullptr;  // none before prepare_process

// A write to a pipe whose reader has left, or past the file-size limit, would
// end the process by a signal, without a word. Blocked, the signal stays
// pending and the write fails, which the caller sees; one call blocks both.
// A command starts with them unblocked and at their defaults.
bool block_write_signals() {
    const sigset_t write_signals = posix_write_signals();
    return sigprocmask(SIG_BLOCK, &write_signals, nullptr) == 0;
}

// Whether each standard descriptor is closed. One poll tells for all three
// (POLLNVAL); under a descriptor limit below three poll takes no three
// descriptors, and each is asked on its own.
bool find_closed_standard_descriptors(bool (&closed)[3]) {
    pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (poll(standard, 3, 0) >= 0) {
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            closed[descriptor] = (standard[descriptor].revents & POLLNVAL) != 0;
        }
        return true;
    }
    if (errno != EINVAL) return false;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        closed[descriptor] = fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
    }
    return true;
}

}  // namespace

// A closed standard descriptor would be the next one an open takes, and the
// console or a standard stream would then write into that file. So each is
// held by the root folder, opened for reading, where every use still fails
// as it would on the closed descriptor and as it does on Windows, where such
// a handle is missing: a write fails (EBADF), and so does a read (EISDIR).
// Console messages are lost, the lines of a CON: or ERR: channel are not
// written, and a command inherits the same. Nor can a name that leads to
// the descriptor (/dev/stdout, /proc/self/fd/1) open anything to write: a
// folder opens for reading alone (EISDIR), where the null device would
// have swallowed the lines. An open takes the lowest free descriptor, so
// going up from 0 each open takes the closed one itself.
bool posix_hold_closed_standard_descriptors() {
    bool closed[3];
    if (!find_closed_standard_descriptors(closed)) return false;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (!closed[descriptor]) continue;
        const int opened = open("/", O_RDONLY | O_DIRECTORY);
        if (opened != descriptor) return false;
    }
    return true;
}

const char* posix_command_line() { return composed_command_line ? composed_command_line->c_str() : nullptr; }

void prepare_process(int argc, char** argv, int arguments_read) {
    if (!block_write_signals()) {
        c_library::refuse_to_start(
            Text(ErrorLinePrefix, "cannot block the broken-pipe and file-size signals\n").c_str());
    }
    const int uncarried = first_argument_no_line_carries(argc, argv, arguments_read);
    if (uncarried != 0) {
        c_library::refuse_to_start(
            uncarried_argument_line(uncarried, argv[uncarried], NoLineCarriesReason).c_str());
    }
    composed_command_line = new (command_line_storage) Text(compose_command_line(argc, argv));
}
