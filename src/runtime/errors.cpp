#include "runtime/errors.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/platform.h"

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

struct ErrorState {
    RuntimeErrorCode last_error = NoError;
    ErrorTrap trap = nullptr;
};

ErrorState errors;

void print_default_report(RuntimeErrorCode code) {
    char report[96];
    if (code >= 0 && code < RuntimeErrorCount) {
        std::snprintf(report, sizeof report, "\nAborting program due to runtime error %d (%s)\n",
                      static_cast<int>(code), RuntimeErrorMessages[code]);
    } else {
        std::snprintf(report, sizeof report, "\nAborting program due to runtime error %d\n",
                      static_cast<int>(code));
    }
    platform.print_report(report);
}

}  // namespace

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
    print_default_report(code);
    end_run(code);
}

void end_run(std::int32_t status) {
    platform.exit_process(status);
    // Only a test's stand-in for the platform exit can come back here.
    std::abort();
}
