#include "runtime/errors.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/console.h"
#include "runtime/platform.h"

// Indexed by the code itself, so the entries must keep the order of the enum; an entry left out at
// the end would be a null pointer.
const char* const RuntimeErrorMessages[RuntimeErrorCount] = {
    "",
    "illegal function call",
    "file not found",
    "file I/O error",
    "out of memory",
    "illegal resume",
    "\"interrupted\" signal",
    "\"illegal instruction\" signal",
    "\"floating point error\" signal",
    "\"segmentation violation\" signal",
    "\"termination request\" signal",
    "\"abnormal termination\" signal",
    "\"quit request\" signal",
};

namespace {

// Standard output and standard error at the most.
constexpr int MostStreamsFlushedAtEnd = 2;

struct ErrorState {
    RuntimeErrorCode last_error = NoError;
    ErrorTrap trap = nullptr;
    Stream* flushed_at_end[MostStreamsFlushedAtEnd] = {};
    bool ending_in_failure = false;
};

ErrorState errors;

void print_default_report(RuntimeErrorCode code) {
    char report[96];
    if (const char* message = runtime_error_message(code)) {
        std::snprintf(report, sizeof report, "\nAborting program due to runtime error %d (%s)\n",
                      static_cast<int>(code), message);
    } else {
        std::snprintf(report, sizeof report, "\nAborting program due to runtime error %d\n",
                      static_cast<int>(code));
    }
    platform.print_report(report);
}

}  // namespace

const char* runtime_error_message(RuntimeErrorCode code) {
    return code >= 0 && code < RuntimeErrorCount ? RuntimeErrorMessages[code] : nullptr;
}

RuntimeErrorCode set_last_error(RuntimeErrorCode code) {
    errors.last_error = code;
    return code;
}

RuntimeErrorCode last_error() { return errors.last_error; }

ErrorTrap set_error_trap(ErrorTrap trap) {
    ErrorTrap previous = errors.trap;
    errors.trap = trap;
    return previous;
}

void raise_error(RuntimeErrorCode code) {
    if (errors.trap != nullptr) {
        set_last_error(code);
        errors.trap();
        // A trap ends the run itself; one that came back has nowhere to go.
        std::abort();
    }
    // The report follows the console text, which must not wait behind it.
    release_console_text();
    print_default_report(code);
    end_run(code);
}

void flush_at_end_run(Stream* stream) {
    for (Stream*& slot : errors.flushed_at_end) {
        if (slot == stream) return;
        if (slot == nullptr) {
            slot = stream;
            return;
        }
    }
}

void no_flush_at_end_run(Stream* stream) {
    for (Stream*& slot : errors.flushed_at_end) {
        if (slot == stream) slot = nullptr;
    }
}

void clear_end_run_flushes() {
    for (Stream*& slot : errors.flushed_at_end) slot = nullptr;
    errors.ending_in_failure = false;
}

bool run_ends_in_failure() { return errors.ending_in_failure; }

void end_run(std::int32_t status) {
    // Console text still held back has met no file it must not reach.
    release_console_text();
    // The bytes and messages stay as they are; only the status tells that
    // lines were lost.
    for (Stream* stream : errors.flushed_at_end) {
        if (stream == nullptr) continue;
        if (platform.flush(stream).outcome != WriteOutcome::Written && status == 0) status = 1;
    }
    errors.ending_in_failure = status != 0;
    platform.exit_process(status);
    // Only a test's stand-in for the platform exit can come back here.
    std::abort();
}
