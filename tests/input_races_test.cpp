// Whole conversion runs in which the input changes between the lookup that
// finds it and the open of channel 1. The lookup's own platform call makes
// the change just after it has looked, so the race goes the same way every
// time. The run must end in the trap, leave an existing output as it was,
// make no file, and never wait.
//
// Each run is a child process: this program started again with --child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "runtime/console.h"
#include "runtime/platform.h"
#include "support/child_process.h"
#include "support/platform_override.h"
#include "support/program_texts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Its own path as the build wrote it: argv[0] on Windows comes through the
// code page, which may not carry the folder's name.
const fs::path this_program = THIS_TEST_PROGRAM;

const std::string Sprite = "\x3c\x7e\xff";

// What becomes of ball.raw once the lookup has found it.
std::string change;
std::intptr_t (*real_find_first)(const char*, FoundEntry*) = nullptr;

std::intptr_t find_first_then_change(const char* pattern, FoundEntry* entry) {
    const std::intptr_t search = real_find_first(pattern, entry);
    fs::remove("ball.raw");
#ifndef _WIN32
    if (change == "fifo") mkfifo("ball.raw", 0644);
#endif
    if (change == "folder") fs::create_directory("ball.raw");
    return search;
}

const char* child_command_line() { return "glyphform ball.raw"; }

[[noreturn]] void child_main(const char* what) {
    change = what;
    // The run ends the process with both swaps in place.
    PlatformOverride find_first(&Platform::find_first, find_first_then_change);
    PlatformOverride command_line(&Platform::command_line, child_command_line);
    real_find_first = find_first.original();
    runtime_start();
    converter_main();
}

using Files = std::map<std::string, std::string>;

TEST(InputChangedAfterTheLookup, EndsInTheTrapAndLeavesTheFilesAlone) {
    std::vector<std::string> changes = {"vanish", "folder"};
#ifndef _WIN32
    changes.push_back("fifo");
#endif
    for (const std::string& what : changes) {
        for (bool output_exists : {false, true}) {
            SCOPED_TRACE(what + (output_exists ? ", with an output file" : ""));
            ScratchDirectory folder;
            write_file(folder / "ball.raw", Sprite);
            if (output_exists) write_file(folder / "ball.raw.out", "OLD");
            const ProcessResult run = run_program(this_program, {"--child", what}, folder.path());
            EXPECT_FALSE(run.timed_out);
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + TrapLines);
            const Files left = output_exists ? Files{{"ball.raw.out", "OLD"}} : Files{};
            EXPECT_EQ(files_below(folder.path()), left);
            EXPECT_EQ(fs::exists(folder / "ball.raw"), what != "vanish") << "the input was made anew";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) child_main(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
