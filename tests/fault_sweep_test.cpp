// The fault sweep: one complete conversion run makes some count of platform
// calls; for every N up to that count the run is repeated with call N
// failing, once and from then on. Every run must end in a defined state:
// "Done!" over exactly the right output, or the trap or "Bad filename!" with
// status 1; never a crash, a hang, a changed input or a wrong output.
//
// Each run is a child process: this program started again with --child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "converter/converter.h"
#include "runtime/console.h"
#include "runtime/platform.h"
#include "support/child_process.h"
#include "support/fault_injection.h"
#include "support/program_texts.h"

namespace {

std::string this_program;

const std::string Sprite = [] {
    std::string bytes;
    for (int i = 0; i < 70; ++i) bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}();

const char* sweep_command_line() { return "glyphform ball.raw"; }

FaultInjector* injector = nullptr;  // lives until the process ends

// Runs after the channels' exit hook, so its calls are counted too.
void report_calls() {
    std::fprintf(stderr, "calls %d\n", FaultInjector::calls());
    for (const std::string& entry : FaultInjector::failed_calls()) std::fprintf(stderr, "failed %s\n", entry.c_str());
}

[[noreturn]] void child_main(int fail_at, FaultMode mode) {
    platform.command_line = sweep_command_line;
    std::atexit(report_calls);
    injector = new FaultInjector(fail_at, mode);
    runtime_start();
    converter_main();
}

struct SweepRun {
    ProcessResult process;
    std::string input_after;
    bool output_exists;
    std::string output;
    int calls;
};

SweepRun run_with_fault(int fail_at, FaultMode mode) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    SweepRun run;
    run.process = run_program(this_program,
                              {"--child", std::to_string(fail_at), mode == FaultMode::Once ? "once" : "on"},
                              folder.path());
    run.input_after = read_file(folder / "ball.raw");
    run.output_exists = std::filesystem::exists(folder / "ball.raw.out");
    run.output = read_file(folder / "ball.raw.out");
    const std::size_t at = run.process.error.find("calls ");
    run.calls = at == std::string::npos ? -1 : std::atoi(run.process.error.c_str() + at + 6);
    return run;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FaultSweep, EveryFailedCallEndsInADefinedState) {
    const std::string done_console = Banner + converting_line("ball.raw") + "Done!\n";
    const SweepRun clean = run_with_fault(0, FaultMode::Once);
    ASSERT_EQ(clean.process.exit_code, 0) << clean.process.output << clean.process.error;
    ASSERT_EQ(clean.process.output, done_console);
    ASSERT_EQ(clean.output, sprite_source(Sprite));
    ASSERT_GT(clean.calls, 63 * 2) << "a seek and a read for each byte at the least";

    int done_runs = 0, failed_runs = 0;
    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
        for (int n = 1; n <= clean.calls; ++n) {
            const SweepRun run = run_with_fault(n, mode);
            const ProcessResult& process = run.process;
            const bool console_failed = process.error.find("failed write_console") != std::string::npos;
            SCOPED_TRACE("call " + std::to_string(n) + (mode == FaultMode::Once ? " fails once" : " fails from then on") +
                         "\n" + process.error);
            ASSERT_FALSE(process.timed_out);
            EXPECT_EQ(run.input_after, Sprite);
            if (process.exit_code == 0) {
                ++done_runs;
                EXPECT_TRUE(run.output_exists);
                EXPECT_EQ(run.output, sprite_source(Sprite));
                if (!console_failed) {
                    EXPECT_EQ(process.output, done_console);
                }
            } else {
                ++failed_runs;
                EXPECT_EQ(process.exit_code, 1);
                EXPECT_EQ(process.output.find("Done!"), std::string::npos);
                if (!console_failed) {
                    EXPECT_TRUE(ends_with(process.output, TrapLines) || process.output == Banner + BadFilename)
                        << process.output;
                }
            }
        }
    }
    // Both outcomes occur: some failures are harmless, most end the run.
    EXPECT_GT(done_runs, 0);
    EXPECT_GT(failed_runs, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        child_main(std::atoi(argv[2]), std::strcmp(argv[3], "once") == 0 ? FaultMode::Once : FaultMode::FromThenOn);
    }
    this_program = std::filesystem::absolute(argv[0]).string();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
