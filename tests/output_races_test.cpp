// Whole runs started at the same moment on one output, missing or there
// before. Each run writes a new file of its own beside it and puts it in
// its place in one step, while the others look at the name, make their own
// and replace it in turn. Every run converts, and the output holds the
// lines whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/emulator.h"
#include "support/files.h"
#include "support/program_texts.h"
#include "support/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

const std::string Sprite = "\x3c\x7e\xff";
constexpr int Runs = 12;

#ifdef _WIN32
// Each run is started from a thread of its own, all of them let go at once.
ProcessResult start_run(const fs::path& folder, const fs::path&) {
    return run_program(GLYPHFORM_PROGRAM, {"ball.raw", "-o", "out.asm"}, folder);
}
void open_the_gate(const fs::path&) {}
#else
// Started from threads alone, the runs reach the output a millisecond or so
// apart, much longer than the race between its two calls lasts. Each run
// waits in a shell instead, saying it is ready, until the gate opens, and
// then becomes the program.
ProcessResult start_run(const fs::path& folder, const fs::path& gate) {
    return run_program("/bin/sh",
                       {"-c", "touch \"$1/ready.$$\"; until [ -e \"$1/open\" ]; do :; done; exec " +
                                  shell_start("\"$0\"") + " ball.raw -o out.asm",
                        utf8_text(GLYPHFORM_PROGRAM), utf8_text(gate)},
                       folder);
}
void open_the_gate(const fs::path& gate) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto ready = [&] {
        return static_cast<int>(std::distance(fs::directory_iterator(gate), fs::directory_iterator{}));
    };
    while (ready() < Runs && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ready(), Runs) << "runs waiting at the gate";
    write_file(gate / "open", "");
}
#endif

TEST(RunsStartedTogether, OnOneOutputAllSucceed) {
    SKIP_UNDER_EMULATOR("a child that qemu-user forks while other threads of the program run may hang before it "
                        "starts its program, and these runs start from twelve threads at once");
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        const bool output_there = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (output_there ? ", an output there before" : ""));
        ScratchDirectory folder;
        ScratchDirectory gate;
        write_file(folder / "ball.raw", Sprite);
        if (output_there) write_file(folder / "out.asm", "OLD");
        std::vector<ProcessResult> results(Runs);
        std::latch all_ready(Runs);
        std::vector<std::thread> starters;
        for (ProcessResult& result : results) {
            starters.emplace_back([&] {
                all_ready.arrive_and_wait();
                result = start_run(folder.path(), gate.path());
            });
        }
        open_the_gate(gate.path());
        for (std::thread& starter : starters) starter.join();
        for (const ProcessResult& result : results) {
            EXPECT_EQ(result.exit_code, 0) << result.output << result.error;
            EXPECT_EQ(result.output, Banner + converting_line("ball.raw") + Done);
        }
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}));
    }
}

}  // namespace
