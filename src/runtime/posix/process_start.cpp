// The POSIX process start: the write signals blocked, and the command line
// composed from the argument vector, or a vector that no command line can
// carry refused.
#include "runtime/process_start.h"

#include <signal.h>

#include <utility>

#include "runtime/argument_refusal.h"
#include "runtime/composed_command_line.h"
#include "runtime/lasting.h"
#include "runtime/platform_c_library.h"
#include "runtime/posix/pipe.h"
#include "runtime/posix/process_start.h"
#include "runtime/program_name.h"

namespace {

// The command line lives to the end of the run; empty before prepare_process.
Lasting<Text> composed_command_line;

// A write to a pipe whose reader has left, or past the file-size limit, would
// end the process by a signal, without a word. Blocked, the signal stays
// pending and the write fails, which the caller sees; one call blocks both.
// A command starts with them unblocked and at their defaults.
bool block_write_signals() {
    const sigset_t write_signals = posix_write_signals();
    return sigprocmask(SIG_BLOCK, &write_signals, nullptr) == 0;
}

}  // namespace

std::string_view posix_command_line() { return composed_command_line.get().view(); }

void prepare_process(int argc, char** argv, int arguments_read) {
    if (!block_write_signals()) {
        c_library::refuse_to_start(
            Text(ErrorLinePrefix, "cannot block the broken-pipe and file-size signals\n").c_str());
    }
    ComposedLine composed = compose_command_line(argc, argv);
    const int uncarried = first_argument_no_line_carries(composed, arguments_read);
    if (uncarried != 0) {
        c_library::refuse_to_start(
            uncarried_argument_line(uncarried, argv[uncarried], NoLineCarriesReason).c_str());
    }
    composed_command_line.get() = std::move(composed.line);
}
