// Whole conversion runs in which the input changes between the lookup that
// finds it and the open of channel 1. The lookup's own platform call makes
// the change just after it has looked, so the race goes the same way every
// time. The run must end in the trap, leave an existing output as it was,
// make no file, and never wait.
//
// Each run is a child process: this program started again as a child.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/child_of_this_program.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/platform_override.h"
#include "support/program_texts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string Sprite = "\x3c\x7e\xff";

// What becomes of ball.raw once the lookup has found it.
std::string change;
std::intptr_t (*real_find_first)(std::string_view, FoundEntry*) = nullptr;

std::intptr_t find_first_then_change(std::string_view pattern, FoundEntry* entry) {
    const std::intptr_t search = real_find_first(pattern, entry);
    fs::remove("ball.raw");
#ifndef _WIN32
    if (change == "fifo") mkfifo("ball.raw", 0644);
#endif
    if (change == "folder") fs::create_directory("ball.raw");
    return search;
}

std::string_view child_command_line() { return "glyphform ball.raw"; }

// The one word says what becomes of the input.
[[noreturn]] void child_main(const std::vector<std::string>& words) {
    change = words.empty() ? "" : words[0];
    // The run ends the process with both swaps in place.
    PlatformOverride find_first(&Platform::find_first, find_first_then_change);
    PlatformOverride command_line(&Platform::command_line, child_command_line);
    real_find_first = find_first.original();
    runtime_start();
    converter_main();
}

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
            const ProcessResult run = run_as_child({what}, folder.path());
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

int main(int argc, char** argv) { return main_with_child(argc, argv, child_main); }
