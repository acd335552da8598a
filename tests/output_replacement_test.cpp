// Whole conversion runs whose output something else touches while the run
// holds it: another run that converts onto the same output, another
// process that replaces or links the name, a signal while a read or a write
// blocks. Each run is this program started again as a child, the
// conversion itself with one platform entry swapped, so that the other
// party acts at a known moment: at the run's first read of the input, or
// its first write, while its new file is open. Afterwards the output's name
// holds the old file or one run's whole new file, and no run has left a
// file of its own behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

#include "converter/converter.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/child_of_this_program.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/platform_override.h"
#include "support/reason_lines.h"
#include "support/program_texts.h"

#ifdef _WIN32
#include <windows.h>  // after the program's headers, whose names its byte would shadow
#endif

namespace fs = std::filesystem;

namespace {

const std::string Sprite = "\x3c\x7e\xff\x81";
const std::string OtherSprite = "\x01\x02\x03";
const std::string CommandLine = "glyphform ball.raw -o out.asm";

// What the child does at the first call of the entry it swaps:
// - converts: the other run converts other.raw onto out.asm, and the call
//   goes on;
// - converts-then-fails: the same, and the call fails;
// - replaces-the-name: out.asm is removed and made anew, as a linker does,
//   and the call fails;
// - links-the-name: second.asm becomes a second name of out.asm, and the
//   call fails;
// - keeps-its-file: the call fails, and so does every removal;
// - blocks: the call waits for a signal, after writing the child's process
//   number into the file "blocked";
// - signals-itself: the call sends the child SIGTERM, then goes on;
// - ctrl-c (Windows): the call sends the child's console a Ctrl+C, then
//   waits for it.
struct ChildPlan {
    std::string act;
    Platform real{};
    bool acted = false;
};
ChildPlan plan;

std::string child_command_line;
std::string_view command_line() { return child_command_line; }

// The other run's console lines go into a file of the folder, for the test
// to see that it said "Done!".
void run_the_other_conversion() {
    const ProcessResult other = run_program(GLYPHFORM_PROGRAM, {"other.raw", "-o", "out.asm"}, fs::current_path());
    write_file("other.said", other.output);
}

[[noreturn]] void block_until_signalled() {
#ifndef _WIN32
    write_file("blocked", std::to_string(getpid()));
    for (;;) pause();
#else
    std::abort();
#endif
}

// Acts once; true when the call is then to fail.
bool act_and_fail() {
    if (std::exchange(plan.acted, true)) return false;
    const std::string& act = plan.act;
    if (act == "converts" || act == "converts-then-fails") run_the_other_conversion();
    if (act == "replaces-the-name") {
        fs::remove("out.asm");
        write_file("out.asm", "SOMEBODY ELSE'S");
    }
    if (act == "links-the-name") fs::create_hard_link("out.asm", "second.asm");
    if (act == "blocks") block_until_signalled();
#ifndef _WIN32
    if (act == "signals-itself") kill(getpid(), SIGTERM);
#else
    if (act == "ctrl-c") {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(INFINITE);
    }
#endif
    return act != "converts" && act != "signals-itself";
}

constexpr Reason InputOutputError{ReasonSource::CLibrary, EIO};

ReadResult acting_read(void* bytes, std::size_t count, Stream* stream) {
    if (act_and_fail()) return {0, InputOutputError};
    return plan.real.read_stream(bytes, count, stream);
}
WriteResult acting_write(const void* bytes, std::size_t count, Stream* stream) {
    if (act_and_fail()) return {WriteOutcome::Failed, InputOutputError};
    return plan.real.write_stream(bytes, count, stream);
}
Outcome acting_replace(const char* from, const char* to) {
    if (act_and_fail()) return {false, InputOutputError};
    return plan.real.replace_name(from, to);
}
Outcome refused_removal(const char*) { return {false, {ReasonSource::CLibrary, EACCES}}; }

// The words: the act, the entry that acts ("read", "write" or "replace").
[[noreturn]] void child_main(const std::vector<std::string>& words) {
    if (words.size() != 2) std::exit(125);
    plan.act = words[0];
    plan.real = platform;
    child_command_line = CommandLine;
    // The run ends the process with the swaps in place.
    PlatformOverride line(&Platform::command_line, command_line);
    PlatformOverride read(&Platform::read_stream, words[1] == "read" ? acting_read : platform.read_stream);
    PlatformOverride write(&Platform::write_stream, words[1] == "write" ? acting_write : platform.write_stream);
    PlatformOverride replace(&Platform::replace_name, words[1] == "replace" ? acting_replace : platform.replace_name);
    PlatformOverride remove(&Platform::remove_name, plan.act == "keeps-its-file" ? refused_removal : platform.remove_name);
#ifdef _WIN32
    // A console of the child's own, which the test's events reach and no
    // other process shares.
    FreeConsole();
    if (!AllocConsole()) std::exit(124);
#endif
    runtime_start();
    converter_main();
}

// A folder with the two sprites and, when given, an existing output.
void prepare(const ScratchDirectory& folder, const std::optional<std::string>& output_before) {
    write_file(folder / "ball.raw", Sprite);
    write_file(folder / "other.raw", OtherSprite);
    if (output_before) write_file(folder / "out.asm", *output_before);
}

Files expected_files(const std::optional<std::string>& output) {
    Files files{{"ball.raw", Sprite}, {"other.raw", OtherSprite}};
    if (output) files["out.asm"] = *output;
    return files;
}

const std::string Trapped = Banner + converting_line("ball.raw") + TrapLines;

TEST(RacingRuns, EachLeaveAWholeOutputAndNeverCutAnother) {
    struct Case {
        const char* what;
        const char* act;
        int status;
        std::string output;  // what this run printed
        std::string out_after;
    };
    const Case cases[] = {
        // This run fails once the other has put its output in place: it
        // never touches that file.
        {"the other converts, this one fails", "converts-then-fails", 1, Trapped, sprite_source(OtherSprite)},
        // The last to put its file in place wins, whole.
        {"both convert", "converts", 0, Banner + converting_line("ball.raw") + Done, sprite_source(Sprite)},
    };
    for (const Case& c : cases) {
        for (const std::optional<std::string>& before : {std::optional<std::string>{}, std::optional<std::string>{"OLD"}}) {
            SCOPED_TRACE(std::string(c.what) + (before ? ", an output there before" : ", no output before"));
            ScratchDirectory folder;
            prepare(folder, before);
            const ProcessResult run = run_as_child({c.act, "read"}, folder.path());
            EXPECT_EQ(run.exit_code, c.status) << run.error;
            EXPECT_EQ(run.output, c.output);
            Files files = files_below(folder.path());
            EXPECT_EQ(files["other.said"], Banner + converting_line("other.raw") + Done);
            files.erase("other.said");
            EXPECT_EQ(files, expected_files(c.out_after));
        }
    }
}

// A failed run never removes or changes a file it did not make: a file that
// another process put under the output's name, or a second name made of the
// old output while the run held it, is left as it is.
TEST(AFailedRun, LeavesEveryFileItDidNotMake) {
    {
        SCOPED_TRACE("the name replaced by another process");
        ScratchDirectory folder;
        prepare(folder, "OLD");
        const ProcessResult run = run_as_child({"replaces-the-name", "read"}, folder.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(files_below(folder.path()), expected_files("SOMEBODY ELSE'S"));
    }
    {
        SCOPED_TRACE("a second name made of the output");
        ScratchDirectory folder;
        prepare(folder, "OLD");
        const ProcessResult run = run_as_child({"links-the-name", "read"}, folder.path());
        EXPECT_EQ(run.exit_code, 1);
        Files expected = expected_files("OLD");
        expected["second.asm"] = "OLD";
        EXPECT_EQ(files_below(folder.path()), expected);
    }
}

// Its own new file that it cannot remove is named in the line, and the
// output keeps its bytes all the same.
TEST(AFailedRun, NamesANewFileItCouldNotRemove) {
    ScratchDirectory folder;
    prepare(folder, "OLD");
    const ProcessResult run = run_as_child({"keeps-its-file", "read"}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, Trapped);
    Files files = files_below(folder.path());
    const auto new_file = std::find_if(files.begin(), files.end(),
                                       [](const auto& file) { return file.first.rfind(".glyphform-", 0) == 0; });
    ASSERT_NE(new_file, files.end()) << ::testing::PrintToString(files);
    // One text at a time: the C library may give both in one buffer.
    const std::string read_failed = platform_text({ReasonSource::CLibrary, EIO});
    const std::string removal_refused = platform_text({ReasonSource::CLibrary, EACCES});
    EXPECT_EQ(run.error, "glyphform: cannot read \"ball.raw\": " + read_failed + "; the run's new file \"" +
                             new_file->first + "\" is left behind: " + removal_refused + "\n");
    files.erase(new_file);
    EXPECT_EQ(files, expected_files("OLD"));
}

#ifndef _WIN32
// Sends `signal` to the child once it says it blocks, from a process of
// its own: this program stays one thread while it starts the child, which
// a program that qemu-user runs must be, or the child may never start.
pid_t signal_when_blocked(const fs::path& folder, int signal) {
    const pid_t signaller = fork();
    if (signaller != 0) return signaller;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read_file(folder / "blocked").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string child = read_file(folder / "blocked");
    if (!child.empty()) kill(static_cast<pid_t>(std::stoi(child)), signal);
    _exit(0);
}

// An interrupted run removes its new file and ends by the signal itself,
// the old output byte for byte as it was, whether the signal comes while a
// read blocks or while a write does.
TEST(AnInterruptedRun, LeavesTheOldOutputAndEndsByTheSignal) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const char* entry : {"read", "write"}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " while a " + entry + " blocks");
            ScratchDirectory folder;
            prepare(folder, "OLD");
            const pid_t signaller = signal_when_blocked(folder.path(), signal);
            ASSERT_GT(signaller, 0) << std::strerror(errno);
            const ProcessResult run = run_as_child({"blocks", entry}, folder.path());
            ASSERT_EQ(waitpid(signaller, nullptr, 0), signaller);
            EXPECT_FALSE(run.timed_out);
            EXPECT_EQ(run.signal, signal) << run.error;
            EXPECT_EQ(run.output, Banner + converting_line("ball.raw"));
            Files files = files_below(folder.path());
            files.erase("blocked");
            EXPECT_EQ(files, expected_files("OLD"));
        }
    }
}

// A signal that comes while the new file goes into its place waits until it
// is there: the name then holds the whole new file, and the run still ends
// by the signal.
TEST(AnInterruptedRun, WaitsForTheNewFileToTakeItsPlace) {
    ScratchDirectory folder;
    prepare(folder, "OLD");
    const ProcessResult run = run_as_child({"signals-itself", "replace"}, folder.path());
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(files_below(folder.path()), expected_files(sprite_source(Sprite)));
}

// The new file takes over the old output's permissions, owner and group;
// run as root here, the run may give it any owner.
TEST(TheNewFile, TakesOverTheOldOnesPermissionsAndOwner) {
    struct Case {
        fs::perms mode;
        bool other_owner;
    };
    const Case cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, false},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, false},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::set_gid, geteuid() == 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScratchDirectory folder;
        prepare(folder, "OLD");
        fs::permissions(folder / "out.asm", c.mode);
        if (c.other_owner) {
            ASSERT_EQ(chown((folder / "out.asm").c_str(), 65534, 65534), 0);
        }
        struct stat before;
        ASSERT_EQ(stat((folder / "out.asm").c_str(), &before), 0);
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"ball.raw", "-o", "out.asm"}, folder.path());
        EXPECT_EQ(run.exit_code, 0) << run.error;
        struct stat after;
        ASSERT_EQ(stat((folder / "out.asm").c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(files_below(folder.path()), expected_files(sprite_source(Sprite)));
    }
}
#endif

#ifdef _WIN32
// Ctrl+C removes the run's new file and ends it with the status Windows
// gives a program that Ctrl+C ends, the old output as it was. (Ctrl+Break
// and the console's close reach the same handler; wine delivers no
// Ctrl+Break that a process sends to its own console.)
TEST(AnInterruptedRun, LeavesTheOldOutputAndEndsAsCtrlCEndsIt) {
    {
        ScratchDirectory folder;
        prepare(folder, "OLD");
        const ProcessResult run = run_as_child({"ctrl-c", "read"}, folder.path());
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(static_cast<unsigned>(run.exit_code), 0xC000013Au) << run.error;
        EXPECT_EQ(files_below(folder.path()), expected_files("OLD"));
    }
}
#endif

}  // namespace

int main(int argc, char** argv) { return main_with_child(argc, argv, child_main); }
