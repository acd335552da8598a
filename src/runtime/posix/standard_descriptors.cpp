// The guard of the standard descriptors on POSIX: a closed one is held by
// the root folder, so that no file or pipe the program makes takes its
// place.
#include "runtime/posix/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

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
