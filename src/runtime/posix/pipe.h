// The POSIX command pipe: a command run by the shell with its standard input
// fed from a stream, the stand-in for _popen(command, "w") and _pclose, and
// the signals a write can raise.
#pragma once

#include <signal.h>

#include "runtime/platform.h"

// The signals a write can raise: SIGPIPE for a lost reader and SIGXFSZ past
// the file-size limit. The program blocks them from its start.
sigset_t posix_write_signals();

// Starts `command` with /bin/sh -c; none when no pipe or process can be had.
// The command starts with the write signals unblocked and at their default
// action, whatever this process does with them. SIGCHLD is put
// back to its default first, in this process too, so that the command's
// status can be waited for even when the caller ignored it.
Opened posix_open_pipe(const char* command);

// Closes the stream and waits for its command: how it ended, by its exit
// status or by a signal. What the close wrote is the caller's to judge, who
// flushes first.
CommandEnd posix_close_pipe(Stream* stream);
