// Whole runs under real faults: closed standard descriptors, readers that
// have left, full devices, a file-size limit and commands that fail. Whatever
// happens, the input keeps its bytes and a lost line is never "Done!".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const std::string Sprite = "\x3c\x7e\xff";
const std::string Done = "Done!\n";
const std::string Converting = converting_line("ball.raw");

struct FaultRun {
    ProcessResult result;
    Files created;  // the files besides ball.raw, with their bytes
};

// Runs the program in a fresh folder holding ball.raw, which must keep its
// bytes whatever happens.
FaultRun run_under(const ChildSetup& setup, const std::vector<std::string>& arguments,
                   const std::string& input = Sprite) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", input);
    FaultRun run{run_program(GLYPHFORM_PROGRAM, arguments, folder.path(), setup), files_below(folder.path())};
    EXPECT_EQ(run.created["ball.raw"], input) << "the input lost its bytes";
    run.created.erase("ball.raw");
    return run;
}

// Each row: the setup of the standard descriptors, the arguments, and the
// whole outcome. Where a stream is not Usual, nothing of it is captured.
struct FaultCase {
    const char* what;
    ChildSetup setup;
    std::vector<std::string> arguments;
    std::string output;
    std::optional<std::string> error;  // none: the failing command's own words
    int exit_code;
    Files created;
};

void expect_outcome(const FaultCase& c, const FaultRun& run) {
    EXPECT_EQ(run.result.signal, 0) << "killed by a signal";
    EXPECT_EQ(run.result.exit_code, c.exit_code);
    EXPECT_EQ(run.result.output, c.output);
    if (c.error) {
        EXPECT_EQ(run.result.error, *c.error);
    }
    EXPECT_EQ(run.created, c.created);
}

constexpr ChildSetup Usual = {};
constexpr ChildSetup OutputWithoutReader = {Stream::Usual, Stream::PipeWithoutReader, Stream::Usual};
constexpr ChildSetup ErrorWithoutReader = {Stream::Usual, Stream::Usual, Stream::PipeWithoutReader};
constexpr ChildSetup OutputOnFullDevice = {Stream::Usual, Stream::FullDevice, Stream::Usual};
constexpr ChildSetup ErrorOnFullDevice = {Stream::Usual, Stream::Usual, Stream::FullDevice};

#ifndef _WIN32
// How a run ends when its standard descriptors are all usual.
struct Ending {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;  // standard output
    std::string error;   // standard error
    int exit_code;
    Files created;
};

const Ending Endings[] = {
    {"default output", {"ball.raw"}, Banner + Converting + Done, "", 0, {{"ball.raw.out", sprite_source(Sprite)}}},
    {"CON:", {"ball.raw", "-o", "CON:"}, Banner + Converting + Done + sprite_source(Sprite), "", 0, {}},
    {"ERR:", {"ball.raw", "-o", "ERR:"}, Banner + Converting + Done, sprite_source(Sprite), 0, {}},
    // The command writes to the program's standard output before "Done!".
    {"PIPE:cat", {"ball.raw", "-o", "PIPE:cat"}, Banner + Converting + sprite_source(Sprite) + Done, "", 0, {}},
    {"the trap", {"ball.raw", "-o", "nowhere/out.asm"}, Banner + Converting + TrapLines, "", 1, {}},
};

struct Closing {
    const char* what;
    ChildSetup setup;
};

// A closed descriptor is one the program must not hand to a file: what
// would have gone to it is lost, and nothing else changes.
TEST(ClosedStandardDescriptor, LosesOnlyWhatWasWrittenToIt) {
    const Closing closings[] = {
        {"standard input closed", {Stream::Closed, Stream::Usual, Stream::Usual}},
        {"standard output closed", {Stream::Usual, Stream::Closed, Stream::Usual}},
        {"standard error closed", {Stream::Usual, Stream::Usual, Stream::Closed}},
        {"all three closed", {Stream::Closed, Stream::Closed, Stream::Closed}},
    };
    for (const Closing& closing : closings) {
        for (const Ending& ending : Endings) {
            SCOPED_TRACE(std::string(closing.what) + ", " + ending.what);
            const FaultRun run = run_under(closing.setup, ending.arguments);
            EXPECT_EQ(run.result.exit_code, ending.exit_code);
            EXPECT_EQ(run.result.output, closing.setup.output == Stream::Closed ? "" : ending.output);
            EXPECT_EQ(run.result.error, closing.setup.error == Stream::Closed ? "" : ending.error);
            EXPECT_EQ(run.created, ending.created);
        }
    }
}

// A refused argument vector is refused whatever descriptors are closed.
TEST(ClosedStandardDescriptor, RefusedVectorEndsWithStatusOne) {
    for (const ChildSetup& setup : {ChildSetup{Stream::Closed, Stream::Closed, Stream::Usual},
                                    ChildSetup{Stream::Closed, Stream::Closed, Stream::Closed}}) {
        const FaultRun run = run_under(setup, {"ball.raw", "-o", "a\"b"});
        EXPECT_EQ(run.result.exit_code, 1);
        EXPECT_EQ(run.result.output, "");
        EXPECT_EQ(run.result.error, setup.error == Stream::Closed
                                        ? ""
                                        : "glyphform: cannot take argument 3, \"a\\\"b\": "
                                          "it holds a double quote or a carriage return\n");
        EXPECT_EQ(run.created, Files{});
    }
}

#endif

// A console line that cannot be written is dropped and the run goes on; a
// channel's line that cannot be written, to a file, a command or a standard
// stream, ends the run with status 1.
TEST(RealFault, NeverEndsInSuccessOverALostLine) {
    const std::string trapped = Banner + Converting + TrapLines;
    const FaultCase cases[] = {
        {"standard output without a reader", OutputWithoutReader, {"ball.raw"}, "", "", 0,
         {{"ball.raw.out", sprite_source(Sprite)}}},
        {"CON: without a reader", OutputWithoutReader, {"ball.raw", "-o", "CON:"}, "", "", 1, {}},
        {"ERR: without a reader", ErrorWithoutReader, {"ball.raw", "-o", "ERR:"}, Banner + Converting + Done, "",
         1, {}},
        {"standard output on a full device", OutputOnFullDevice, {"ball.raw"}, "", "", 0,
         {{"ball.raw.out", sprite_source(Sprite)}}},
        {"CON: on a full device", OutputOnFullDevice, {"ball.raw", "-o", "CON:"}, "", "", 1, {}},
        {"ERR: on a full device", ErrorOnFullDevice, {"ball.raw", "-o", "ERR:"}, Banner + Converting + Done, "", 1,
         {}},
        {"a command that ends with status 3", Usual, {"ball.raw", "-o", "PIPE:exit 3"}, trapped, "", 1, {}},
#ifdef _WIN32
        // Z: is the root of the machine wine runs on.
        {"an output on a full device", Usual, {"ball.raw", "-o", "Z:\\dev\\full"}, trapped, "", 1, {}},
        {"a command that fails", Usual, {"ball.raw", "-o", "PIPE:cmd /c exit 3"}, trapped, "", 1, {}},
        {"a missing command", Usual, {"ball.raw", "-o", "PIPE:no-such-command"}, trapped, std::nullopt, 1, {}},
#else
        {"an output on a full device", Usual, {"ball.raw", "-o", "/dev/full"}, trapped, "", 1, {}},
        {"refused vector, standard error without a reader", ErrorWithoutReader, {"ball.raw", "-o", "a\"b"}, "", "",
         1, {}},
        {"a command that fails", Usual, {"ball.raw", "-o", "PIPE:false"}, trapped, "", 1, {}},
        {"a command that cannot write", Usual, {"ball.raw", "-o", "PIPE:cat > /dev/full"}, trapped, std::nullopt, 1,
         {}},
        {"a missing command", Usual, {"ball.raw", "-o", "PIPE:no-such-command"}, trapped, std::nullopt, 1, {}},
#endif
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_outcome(c, run_under(c.setup, c.arguments));
    }
}

#ifndef _WIN32
// A command that leaves at once may be gone before the lines are written to
// it, or still be there: the lost reader and the status are two faults, and
// each run meets one of them. Several runs meet both.
TEST(RealFault, ACommandThatLeavesAtOnceEndsInTheTrap) {
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        const FaultRun run = run_under(Usual, {"ball.raw", "-o", "PIPE:exit 3"});
        EXPECT_EQ(run.result.signal, 0) << "killed by a signal";
        EXPECT_EQ(run.result.exit_code, 1);
        EXPECT_EQ(run.result.output, Banner + Converting + TrapLines);
        EXPECT_EQ(run.created, Files{});
    }
}

// The limit lets the console lines through but not the output file's three
// lines: the file keeps what fitted, and the run ends in the trap instead of
// being killed.
TEST(RealFault, FileSizeLimitEndsInTheTrap) {
    const std::string sprite(63, '\xff');
    const std::string source = sprite_source(sprite);
    const std::string console = Banner + Converting + TrapLines;
    constexpr long Limit = 256;
    ASSERT_LT(console.size(), static_cast<std::size_t>(Limit));
    ASSERT_GT(source.size(), static_cast<std::size_t>(Limit));

    ChildSetup limited;
    limited.file_size_limit = Limit;
    const FaultRun run = run_under(limited, {"ball.raw"}, sprite);
    EXPECT_EQ(run.result.signal, 0) << "killed by a signal";
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(run.result.output, console);
    EXPECT_EQ(run.created, (Files{{"ball.raw.out", source.substr(0, Limit)}}));
}

// The command gets the channel's pipe and the standard descriptors, and no
// other stream of the run: ls lists the descriptors it inherited, and its own.
TEST(RealFault, ACommandHoldsNoChannelOfTheRun) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const ProcessResult run = run_program(
        GLYPHFORM_PROGRAM, {"ball.raw", "-o", "PIPE:cat >/dev/null; ls -l /proc/self/fd >descriptors.txt"},
        folder.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, Banner + Converting + Done);
    const std::string descriptors = read_file(folder / "descriptors.txt");
    EXPECT_NE(descriptors.find("descriptors.txt"), std::string::npos) << descriptors;
    EXPECT_EQ(descriptors.find("ball.raw"), std::string::npos) << descriptors;
}

#endif

// What the program does when the system's shell runs it in `folder` with
// `arguments` and the redirections after them. On Windows it is a copy of
// the program in `folder`, run by cmd.
ProcessResult run_through_shell(const ScratchDirectory& folder, const std::string& arguments_and_redirections) {
#ifdef _WIN32
    const fs::path program = fs::path(GLYPHFORM_PROGRAM).filename();
    fs::copy_file(GLYPHFORM_PROGRAM, folder / program);
    const ProcessResult run = run_raw_command_line(
        "C:\\windows\\system32\\cmd.exe", "cmd /c " + program.string() + " " + arguments_and_redirections,
        folder.path());
    fs::remove(folder / program);
    return run;
#else
    return run_program("/bin/sh", {"-c", "exec \"$0\" " + arguments_and_redirections, GLYPHFORM_PROGRAM},
                       folder.path());
#endif
}

// A standard stream that stands on the input: the lines that CON: or ERR:
// sent there would land in the input and be read back as sprite bytes. The
// channel is refused and the run ends in the trap; the console messages go
// wherever the caller sent standard output, as always.
TEST(StandardStreamOnTheInput, IsRefusedAsTheLinesChannel) {
    struct Case {
        const char* what;
        std::string command;
        std::string input_after;
        std::string output;  // captured standard output
    };
    const std::string trapped = Banner + Converting + TrapLines;
    const Case cases[] = {
        {"ERR: on 2>>", "ball.raw -o ERR: 2>>ball.raw", Sprite, trapped},
        {"CON: on 1>>", "ball.raw -o CON: >>ball.raw", Sprite + trapped, ""},
#ifndef _WIN32
        {"ERR: on 2<>", "ball.raw -o ERR: 2<>ball.raw", Sprite, trapped},
        {"CON: on 1<>, messages over the input's start", "ball.raw -o CON: 1<>ball.raw", trapped, ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", Sprite);
        const ProcessResult run = run_through_shell(folder, c.command);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", c.input_after}}));
    }
}

// An output that is the program's own standard output or error, when that
// is a regular file, would be emptied under the messages written there and
// then mixed with them. It is refused before it is emptied; CON: and ERR:
// are the names for these streams.
TEST(StandardStreamAsAFile, IsRefusedAsAnOutputFile) {
    struct Case {
        const char* what;
        std::string command;
        std::string log_before;
        std::string log_after;
        std::string output;  // captured standard output
    };
    const std::string trapped = Banner + Converting + TrapLines;
    const Case cases[] = {
        {"standard output's file by its name", "ball.raw -o log.txt >>log.txt", "earlier\n", "earlier\n" + trapped,
         ""},
        {"standard error's file by its name", "ball.raw -o log.txt 2>>log.txt", "earlier\n", "earlier\n", trapped},
#ifndef _WIN32
        {"/dev/stdout", "ball.raw -o /dev/stdout >log.txt", "", trapped, ""},
        {"/dev/stderr", "ball.raw -o /dev/stderr >log.txt 2>&1", "", trapped, ""},
        {"/dev/stderr, appended", "ball.raw -o /dev/stderr 2>>log.txt", "earlier\n", "earlier\n", trapped},
        {"/dev/fd/1", "ball.raw -o /dev/fd/1 1<>log.txt", "", trapped, ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", Sprite);
        write_file(folder / "log.txt", c.log_before);
        const ProcessResult run = run_through_shell(folder, c.command);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"log.txt", c.log_after}}));
    }
}

// The command gets the channel's pipe and the standard streams, and no
// other file of the run: the probe at its end looks through every handle or
// descriptor it holds for one on the input. A user whom permissions bind
// opens the read-only input for reading alone, by a way of its own.
TEST(RealFault, ACommandInheritsNoFileOfTheRun) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    write_file(folder / "locked.raw", Sprite);
    fs::permissions(folder / "locked.raw", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path probe = fs::path(INHERITED_FILES).filename();
    fs::copy_file(INHERITED_FILES, folder / probe);
    as_unprivileged_user(folder.path(), [&] {
        for (const std::string input : {"ball.raw", "locked.raw"}) {
            SCOPED_TRACE(input);
#ifdef _WIN32
            const std::string command = "PIPE:.\\" + probe.string() + " " + input + " found.txt";
#else
            const std::string command = "PIPE:./" + probe.string() + " " + input + " found.txt";
#endif
            const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {input, "-o", command}, folder.path());
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.output, Banner + converting_line(input) + Done);
            EXPECT_EQ(read_file(folder / "found.txt"), "none" + FileLineEnd);
            EXPECT_EQ(read_file(folder / input), Sprite);
        }
    });
}

}  // namespace
