// Runtime error codes and their messages, the last recorded code, the one
// registered error trap, raising an error, and the one way a run ends.
#pragma once

#include <cstdint>

#include "runtime/platform_types.h"

using RuntimeErrorCode = std::int32_t;

enum : RuntimeErrorCode {
    NoError = 0,
    IllegalFunctionCall = 1,
    FileNotFound = 2,
    FileIoError = 3,
    OutOfMemory = 4,
    IllegalResume = 5,
    InterruptedSignal = 6,
    IllegalInstructionSignal = 7,
    FloatingPointErrorSignal = 8,
    SegmentationViolationSignal = 9,
    TerminationRequestSignal = 10,
    AbnormalTerminationSignal = 11,
    QuitRequestSignal = 12,
};

inline constexpr int RuntimeErrorCount = 13;
extern const char* const RuntimeErrorMessages[RuntimeErrorCount];

// The code's message, or null for a code outside the table.
const char* runtime_error_message(RuntimeErrorCode code);

// A routine that never returns: it ends the run itself through end_run.
using ErrorTrap = void (*)();

RuntimeErrorCode set_last_error(RuntimeErrorCode code);
RuntimeErrorCode last_error();

// Registers `trap` (or none, with nullptr) and returns the trap it replaces.
ErrorTrap set_error_trap(ErrorTrap trap);

// Hands `code` to the registered trap; with none, prints the default report
// and ends the run with `code` as its exit status.
[[noreturn]] void raise_error(RuntimeErrorCode code);

// Ends the process with `status`: exit hooks run, standard streams are
// flushed. A status of 0 becomes 1 when a stream handed to flush_at_end_run
// cannot write out its bytes.
[[noreturn]] void end_run(std::int32_t status);

// True once end_run ends the process with a status other than 0: the exit
// hooks then know that the run failed.
bool run_ends_in_failure();

// Has end_run flush `stream`, whose bytes may wait in its buffer until the
// end of the run, before the process exits: a run that would end with
// status 0 ends with 1 when those bytes cannot be written.
void flush_at_end_run(Stream* stream);

// Takes `stream` back from flush_at_end_run: no bytes of it wait any more.
void no_flush_at_end_run(Stream* stream);

// Forgets the streams of flush_at_end_run and how a run ended; part of
// runtime_start.
void clear_end_run_flushes();
