// The fault sweep: one complete conversion run makes some count of platform
// calls; for every N up to that count the run is repeated with call N
// failing, once and from then on. Every run must end in a defined state:
// "Done!" over exactly the right output, or the trap or "Bad filename!" with
// status 1 and the output's name holding what it held before the run, no
// file or the old one, and no other file left unless the line names it;
// never a crash, a hang, a changed input or a wrong output.
//
// Each run is a child process: this program started again as a child. A
// second sweep fails the allocations, one by one, of a run whose output names
// its input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/child_of_this_program.h"
#include "support/child_process.h"
#include "support/fault_injection.h"
#include "support/files.h"
#include "support/platform_override.h"
#include "support/program_texts.h"

namespace {

const std::string Sprite = [] {
    std::string bytes;
    for (int i = 0; i < 70; ++i) bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}();

// What the child runs: the command line and which calls it counts.
struct Sweep {
    std::string command_line;
    std::string only;  // one platform entry, or empty for every I/O call
    std::optional<std::string> output_before = std::nullopt;  // ball.raw.out before each run; none: no such file
};

std::string child_command_line;
std::string_view sweep_command_line() { return child_command_line; }

FaultInjector* injector = nullptr;  // lives until the process ends

// Runs after the channels' exit hook, so its calls are counted too.
void report_calls() {
    std::fprintf(stderr, "calls %d\n", FaultInjector::calls());
    for (const std::string& entry : FaultInjector::failed_calls()) std::fprintf(stderr, "failed %s\n", entry.c_str());
}

// The words: the call to fail, "once" or "on", the entry counted alone (or
// none) and the command line.
[[noreturn]] void child_main(const std::vector<std::string>& words) {
    if (words.size() != 4) std::exit(125);
    child_command_line = words[3];
    // The run ends the process with the swap in place.
    PlatformOverride command_line(&Platform::command_line, sweep_command_line);
    std::atexit(report_calls);
    injector = new FaultInjector(std::atoi(words[0].c_str()), words[1] == "once" ? FaultMode::Once : FaultMode::FromThenOn,
                                 words[2]);
    runtime_start();
    converter_main();
}

struct SweepRun {
    ProcessResult process;
    std::string input_after;
    bool output_exists;
    std::string output;
    int calls;
    int new_files_left;  // files beside the output that are neither it nor the input
};

SweepRun run_with_fault(const Sweep& sweep, int fail_at, FaultMode mode) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    if (sweep.output_before) write_file(folder / "ball.raw.out", *sweep.output_before);
    SweepRun run;
    run.process = run_as_child(
        {std::to_string(fail_at), mode == FaultMode::Once ? "once" : "on", sweep.only, sweep.command_line},
        folder.path());
    run.input_after = read_file(folder / "ball.raw");
    run.output_exists = std::filesystem::exists(folder / "ball.raw.out");
    run.output = read_file(folder / "ball.raw.out");
    Files left = files_below(folder.path());
    left.erase("ball.raw");
    left.erase("ball.raw.out");
    run.new_files_left = static_cast<int>(left.size());
    const std::size_t at = run.process.error.find("calls ");
    run.calls = at == std::string::npos ? -1 : std::atoi(run.process.error.c_str() + at + 6);
    return run;
}

std::string describe(int n, FaultMode mode, const ProcessResult& process) {
    return "call " + std::to_string(n) + (mode == FaultMode::Once ? " fails once" : " fails from then on") + "\n" +
           process.error;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A command line to sweep and where its lines go: into a file, new or
// there before, or, through a command or CON:, to standard output between
// the console's lines, where the channel's close sends them on.
struct LineSweep {
    const char* what;  // also the test's name
    std::string command_line;
    bool lines_on_standard_output;
    std::optional<std::string> output_before;
};

#ifdef _WIN32
const char* const CopyingCommand = "PIPE:more";  // copies its input to standard output
#else
const char* const CopyingCommand = "PIPE:cat";
#endif

const LineSweep LineSweeps[] = {
    {"NewFile", "glyphform ball.raw", false, std::nullopt},
    {"FileThereBefore", "glyphform ball.raw", false, "OLD LINES\n"},
    {"Command", std::string("glyphform ball.raw -o ") + CopyingCommand, true, std::nullopt},
    {"StandardOutput", "glyphform ball.raw -o CON:", true, std::nullopt},
};

// Each sweep restarts the program for every platform call of its run, so
// each is a test of its own, which ctest runs beside the others.
class FaultSweep : public ::testing::TestWithParam<LineSweep> {};

TEST_P(FaultSweep, EveryFailedCallEndsInADefinedState) {
    const LineSweep& line_sweep = GetParam();
    const std::string lines = line_sweep.lines_on_standard_output ? sprite_source(Sprite) : "";
    const std::string done_console = Banner + converting_line("ball.raw") + lines + Done;
    const Sweep sweep{line_sweep.command_line, "", line_sweep.output_before};
    const SweepRun clean = run_with_fault(sweep, 0, FaultMode::Once);
    ASSERT_EQ(clean.process.exit_code, 0) << clean.process.output << clean.process.error;
    ASSERT_EQ(clean.process.output, done_console);
    ASSERT_EQ(clean.output, line_sweep.lines_on_standard_output ? "" : sprite_source(Sprite));
    ASSERT_GT(clean.calls, 63) << "a read for each byte at the least";

    int done_runs = 0, failed_runs = 0;
    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
        for (int n = 1; n <= clean.calls; ++n) {
            const SweepRun run = run_with_fault(sweep, n, mode);
            const ProcessResult& process = run.process;
            const bool console_failed = process.error.find("failed write_console") != std::string::npos;
            SCOPED_TRACE(describe(n, mode, process));
            ASSERT_FALSE(process.timed_out);
            EXPECT_EQ(run.input_after, Sprite);
            if (process.exit_code == 0) {
                ++done_runs;
                EXPECT_EQ(run.new_files_left, 0);
                EXPECT_EQ(run.output_exists, !line_sweep.lines_on_standard_output);
                if (run.output_exists) {
                    EXPECT_EQ(run.output, sprite_source(Sprite));
                }
                if (!console_failed) {
                    EXPECT_EQ(process.output, done_console);
                }
            } else {
                ++failed_runs;
                EXPECT_EQ(process.exit_code, 1);
                EXPECT_EQ(process.output.find("Done!"), std::string::npos);
                // A command still running when the trap ends the run
                // writes what it got once the run has gone.
                const bool trapped = line_sweep.lines_on_standard_output
                                         ? process.output.find(TrapLines) != std::string::npos
                                         : ends_with(process.output, TrapLines);
                if (!console_failed) {
                    EXPECT_TRUE(trapped || process.output == Banner + BadFilename) << process.output;
                }
                EXPECT_EQ(run.output_exists, line_sweep.output_before.has_value());
                EXPECT_EQ(run.output, line_sweep.output_before.value_or(""));
                // A new file that could not be removed is named in the line.
                if (run.new_files_left > 0 && !console_failed) {
                    EXPECT_NE(process.error.find("\" is left behind: "), std::string::npos);
                }
            }
        }
    }
    // Both outcomes occur: some failures are harmless, most end the run.
    EXPECT_GT(done_runs, 0);
    EXPECT_GT(failed_runs, 0);
}

INSTANTIATE_TEST_SUITE_P(LinesTo, FaultSweep, ::testing::ValuesIn(LineSweeps),
                         [](const ::testing::TestParamInfo<LineSweep>& sweep) { return std::string(sweep.param.what); });

// An output that names the input is refused; no lack of storage may get it
// past that check and empty the input.
// The input is named by a path too long to be held without storage, so
// that every name and text of the run takes some.
TEST(AllocationSweep, NoFailedAllocationEmptiesTheInput) {
    std::string input;
    while (input.size() <= Text::InlineCapacity) input += "./";
    input += "ball.raw";
    const Sweep sweep{"glyphform " + input + " -o " + input, "allocate"};
    const SweepRun clean = run_with_fault(sweep, 0, FaultMode::Once);
    ASSERT_EQ(clean.process.output, Banner + converting_line(input) + TrapLines);
    ASSERT_GT(clean.calls, 3) << "the arguments, the search pattern and the names at the least";

    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
        for (int n = 1; n <= clean.calls; ++n) {
            const SweepRun run = run_with_fault(sweep, n, mode);
            SCOPED_TRACE(describe(n, mode, run.process));
            ASSERT_FALSE(run.process.timed_out);
            EXPECT_EQ(run.input_after, Sprite);
            EXPECT_TRUE(run.process.exit_code == 0 || run.process.exit_code == 1) << run.process.exit_code;
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return main_with_child(argc, argv, child_main); }
