// Runtime errors: the last recorded code, the trap slot, and raising an error
// with and without a trap. Raising ends the process, so those cases run in a
// child program.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/runtime_start.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/platform_override.h"
#include "support/program_texts.h"

namespace {

void first_trap() {}
void second_trap() {}

TEST(ErrorTrap, SettingReturnsThePreviousTrap) {
    EXPECT_EQ(set_error_trap(first_trap), nullptr);
    EXPECT_EQ(set_error_trap(second_trap), first_trap);
    EXPECT_EQ(set_error_trap(nullptr), second_trap);
    EXPECT_EQ(set_error_trap(nullptr), nullptr);
}

// Every channel operation leaves its own result in last_error, success
// included, so that after a failure the next success clears the record;
// the code recorded is the one the operation returned.
TEST(LastError, HoldsTheResultOfTheLatestChannelOperation) {
    runtime_start();
    ScratchDirectory folder;
    const std::string out = (folder / "out").string();
    const std::string nowhere = (folder / "nowhere" / "out").string();
    Text buffer(" ");
    struct Step {
        const char* what;
        std::function<RuntimeErrorCode()> operation;
        RuntimeErrorCode code;
    };
    const Step steps[] = {
        {"an open of channel 0", [&] { return open_channel(0, out, Output); }, IllegalFunctionCall},
        {"an open in a missing folder", [&] { return open_channel(1, nowhere, Output); }, FileNotFound},
        {"an open", [&] { return open_channel(1, out, Output); }, NoError},
        {"a write to a closed channel", [] { return write_channel(2, "x"); }, IllegalFunctionCall},
        {"a write", [] { return write_channel(1, "x"); }, NoError},
        {"a read of a closed channel", [&] { return read_at(2, 1, buffer); }, IllegalFunctionCall},
        {"a close of channel 256", [] { return close_channel(256); }, IllegalFunctionCall},
        {"a close", [] { return close_channel(1); }, NoError},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        set_last_error(step.code == NoError ? FileIoError : NoError);  // what the step must replace
        EXPECT_EQ(step.operation(), step.code);
        EXPECT_EQ(last_error(), step.code);
    }
    EXPECT_EQ(read_file(out), "x");
}

struct ReportCase {
    int code;
    std::string tail;  // what follows the code on the report line
};

TEST(RaiseError, WithoutATrapPrintsTheReportAndExitsWithTheCode) {
    const ReportCase cases[] = {
        {2, " (file not found)"},
        {0, " ()"},
        {12, " (\"quit request\" signal)"},
        {13, ""},
        {-1, ""},
    };
    for (const ReportCase& c : cases) {
        const ProcessResult child = run_program(RUNTIME_PROBE, {"raise", std::to_string(c.code)});
        SCOPED_TRACE("code " + std::to_string(c.code));
        EXPECT_EQ(child.exit_code, reported_exit_status(c.code));
        EXPECT_EQ(child.output, "before\n" + FileLineEnd + "Aborting program due to runtime error " +
                                    std::to_string(c.code) + c.tail + FileLineEnd);
        EXPECT_EQ(child.error, "");
    }
}

TEST(RaiseError, WithATrapRecordsTheCodeAndPrintsNoReport) {
    const ProcessResult child = run_program(RUNTIME_PROBE, {"trap", "3"});
    EXPECT_EQ(child.output, "before\ntrap: last_error 3\n");
    EXPECT_EQ(child.exit_code, 7);
}

void returning_trap() {}
void returning_exit(int) {}

// How std::abort ends a process: by its signal on POSIX, with exit code 3 on
// Windows.
#ifdef _WIN32
const auto Aborted = ::testing::ExitedWithCode(3);
#else
const auto Aborted = ::testing::KilledBySignal(SIGABRT);
#endif

// From here on, what reaches standard output goes to standard error, where a
// death test reads it: the default report is buffered standard output that
// only the exit flushes. Should that fail, the child ends with a status that
// is no abort.
void send_output_to_error() {
#ifdef _WIN32
    const bool sent = std::fflush(stdout) == 0 && _dup2(_fileno(stderr), _fileno(stdout)) == 0;
#else
    const bool sent = std::fflush(stdout) == 0 && dup2(fileno(stderr), fileno(stdout)) >= 0;
#endif
    if (!sent) std::_Exit(125);
}

// Matches a text in which `part` does not appear.
struct Lacks {
    using is_gtest_matcher = void;
    std::string part;
    bool MatchAndExplain(const std::string& text, std::ostream*) const {
        return text.find(part) == std::string::npos;
    }
    void DescribeTo(std::ostream* out) const { *out << "does not contain \"" << part << '"'; }
    void DescribeNegationTo(std::ostream* out) const { *out << "contains \"" << part << '"'; }
};

// Were the abort missing, the run would go on to the default report and
// end_run(2): exit code 2 is no abort on either platform.
TEST(RaiseErrorDeathTest, ATrapThatComesBackAbortsTheProcessWithoutAReport) {
    set_error_trap(returning_trap);
    EXPECT_EXIT(
        {
            send_output_to_error();
            raise_error(FileNotFound);
        },
        Aborted, Lacks{"Aborting program"});
    set_error_trap(nullptr);
}

WriteResult failing_flush(Stream*) { return {WriteOutcome::Failed, {ReasonSource::CLibrary, ENOSPC}}; }

// Lines that wait in a stream until the end of the run and cannot leave it
// turn a run that would end with 0 into one that ends with 1; any other
// status stays as it is.
TEST(EndRunDeathTest, AStreamThatCannotBeWrittenAtTheEndFailsTheRun) {
    PlatformOverride flush(&Platform::flush, failing_flush);
    clear_end_run_flushes();
    EXPECT_EXIT(end_run(0), ::testing::ExitedWithCode(0), "");
    flush_at_end_run(platform.standard_output_stream());
    EXPECT_EXIT(end_run(0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(end_run(5), ::testing::ExitedWithCode(5), "");
    clear_end_run_flushes();
}

TEST(EndRunDeathTest, AnExitThatComesBackAbortsTheProcess) {
    PlatformOverride stand_in(&Platform::exit_process, returning_exit);
    EXPECT_EXIT(end_run(0), Aborted, "");
}

}  // namespace
