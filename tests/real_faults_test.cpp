// Whole runs under real faults: closed standard descriptors, readers that
// have left, full devices, a file-size limit and commands that fail. Whatever
// happens, the input keeps its bytes and a lost line is never "Done!".
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/devices.h"
#include "support/emulator.h"
#include "support/files.h"
#include "support/program_texts.h"
#include "support/reason_lines.h"
#include "support/utf8_paths.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

const std::string Sprite = "\x3c\x7e\xff";
const std::string Converting = converting_line("ball.raw");

struct FaultRun {
    ProcessResult result;
    Files created;  // the files besides ball.raw, with their bytes
};

// Runs `program` in a fresh folder holding ball.raw, which must keep its
// bytes whatever happens.
FaultRun run_in_fresh_folder(const std::filesystem::path& program, const ChildSetup& setup,
                             const std::vector<std::string>& arguments, const std::string& input) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", input);
    FaultRun run{run_program(program, arguments, folder.path(), setup), files_below(folder.path())};
    EXPECT_EQ(run.created["ball.raw"], input) << "the input lost its bytes";
    run.created.erase("ball.raw");
    return run;
}

FaultRun run_under(const ChildSetup& setup, const std::vector<std::string>& arguments,
                   const std::string& input = Sprite) {
    return run_in_fresh_folder(GLYPHFORM_PROGRAM, setup, arguments, input);
}

#ifndef _WIN32
// run_under, with the program started by `launcher` (a program and the
// words before the program's path), so that it inherits what the launcher
// sets: a limit or an ignored signal.
FaultRun run_launched(const std::vector<std::string>& launcher, const ChildSetup& setup,
                      const std::vector<std::string>& arguments) {
    std::vector<std::string> words(launcher.begin() + 1, launcher.end());
    const std::vector<std::string> program = program_words(GLYPHFORM_PROGRAM);
    words.insert(words.end(), program.begin(), program.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_in_fresh_folder(launcher.front(), setup, words, Sprite);
}

std::vector<std::string> with_descriptor_limit(int limit) {
    return {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" \"$@\""};
}

const std::vector<std::string> IgnoringChildSignal = {"/usr/bin/env", "--ignore-signal=CHLD"};
const std::vector<std::string> IgnoringWriteSignals = {"/usr/bin/env", "--ignore-signal=PIPE",
                                                       "--ignore-signal=XFSZ"};
const std::vector<std::string> BlockingSignals = {"/usr/bin/env", "--block-signal=PIPE", "--block-signal=XFSZ",
                                                  "--block-signal=USR1"};

// A mask of signals from a process's status file, by the name of its line
// ("SigIgn" for the ignored ones, "SigBlk" for the blocked ones).
unsigned long long signal_mask(const std::string& status, const std::string& name) {
    const std::size_t line = status.find(name + ":\t");
    EXPECT_NE(line, std::string::npos) << name << " in " << status;
    return line == std::string::npos ? 0 : std::stoull(status.substr(line + name.size() + 2), nullptr, 16);
}
bool has_signal(unsigned long long mask, int signal) { return (mask & (1ull << (signal - 1))) != 0; }
#endif

// Each row: the setup of the standard descriptors, the arguments, and the
// whole outcome. Where a stream is not Usual, nothing of it is captured.
struct FaultCase {
    const char* what;
    ChildSetup setup;
    std::vector<std::string> arguments;
    std::string output;
    std::optional<std::string> error;  // before the line that says why; none: the failing command's own words
    int exit_code;
    Files created;
    Said said = {};
};

// The last line of `text`, or all of it.
std::string last_line(const std::string& text) {
    const std::size_t end = text.size() > 1 ? text.rfind('\n', text.size() - 2) : std::string::npos;
    return end == std::string::npos ? text : text.substr(end + 1);
}

void expect_outcome(const FaultCase& c, const FaultRun& run) {
    EXPECT_EQ(run.result.signal, 0) << "killed by a signal";
    EXPECT_EQ(run.result.exit_code, c.exit_code);
    EXPECT_EQ(run.result.output, c.output);
    if (c.error) {
        EXPECT_TRUE(says(run.result.error, c.said, *c.error));
    } else {
        EXPECT_TRUE(says(last_line(run.result.error), c.said));
    }
    EXPECT_EQ(run.created, c.created);
}

constexpr ChildSetup Usual = {};
constexpr ChildSetup OutputWithoutReader = {StandardStream::Usual, StandardStream::PipeWithoutReader, StandardStream::Usual};
constexpr ChildSetup ErrorWithoutReader = {StandardStream::Usual, StandardStream::Usual, StandardStream::PipeWithoutReader};
constexpr ChildSetup OutputOnFullDevice = {StandardStream::Usual, StandardStream::FullDevice, StandardStream::Usual};
constexpr ChildSetup ErrorOnFullDevice = {StandardStream::Usual, StandardStream::Usual, StandardStream::FullDevice};

// How a run ends when its standard descriptors are all usual.
struct Ending {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;  // standard output
    std::string error;   // standard error
    int exit_code;
    Files created;
    int lines_to;  // the standard descriptor the lines reach, themselves or through the command; 0: none
    Said said = {};  // after `error`
};

const Ending Endings[] = {
    {"default output", {"ball.raw"}, Banner + Converting + Done, "", 0, {{"ball.raw.out", sprite_source(Sprite)}},
     0},
    // The channel's close sends the lines on, before "Done!".
    {"CON:", {"ball.raw", "-o", "CON:"}, Banner + Converting + sprite_source(Sprite) + Done, "", 0, {}, 1},
    {"ERR:", {"ball.raw", "-o", "ERR:"}, Banner + Converting + Done, sprite_source(Sprite), 0, {}, 2},
#ifndef _WIN32
    // The command writes to the program's standard output before "Done!".
    {"PIPE:cat", {"ball.raw", "-o", "PIPE:cat"}, Banner + Converting + sprite_source(Sprite) + Done, "", 0, {}, 1},
#endif
    {"the trap", {"ball.raw", "-o", "nowhere/out.asm"}, Banner + Converting + TrapLines, "", 1, {}, 0,
     {"cannot create \"nowhere/out.asm\"", ENOENT}},
};

struct Closing {
    const char* what;
    ChildSetup setup;
};

bool is_closed(const ChildSetup& setup, int descriptor) {
    const StandardStream streams[] = {setup.input, setup.output, setup.error};
    return streams[descriptor] == StandardStream::Closed;
}

// A closed descriptor is one the program must not hand to a file: what
// would have gone to it is lost, and nothing else changes, except that
// lines that could not reach it are a failed run. The lines of CON: or ERR:
// are not written, and their channel's close ends the run in the trap;
// PIPE:cat cannot write them and fails with its own words, which ends the
// run in the trap too. On Windows a closed stream is a missing handle, with
// the same outcome.
TEST(ClosedStandardDescriptor, LosesOnlyWhatWasWrittenToIt) {
    const Closing closings[] = {
        {"standard input closed", {StandardStream::Closed, StandardStream::Usual, StandardStream::Usual}},
        {"standard output closed", {StandardStream::Usual, StandardStream::Closed, StandardStream::Usual}},
        {"standard error closed", {StandardStream::Usual, StandardStream::Usual, StandardStream::Closed}},
        {"all three closed", {StandardStream::Closed, StandardStream::Closed, StandardStream::Closed}},
    };
    for (const Closing& closing : closings) {
        for (const Ending& ending : Endings) {
            SCOPED_TRACE(std::string(closing.what) + ", " + ending.what);
            const bool lines_lost = ending.lines_to != 0 && is_closed(closing.setup, ending.lines_to);
            const bool command_failed = lines_lost && ending.arguments.back() == "PIPE:cat";
            const FaultRun run = run_under(closing.setup, ending.arguments);
            EXPECT_EQ(run.result.exit_code, lines_lost ? 1 : ending.exit_code);
            const std::string output = lines_lost && !command_failed ? Banner + Converting + TrapLines : ending.output;
            EXPECT_EQ(run.result.output, is_closed(closing.setup, 1) ? "" : output);
            const Said lost = {std::string("cannot write the lines to ") +
                                   (ending.lines_to == 1 ? "standard output" : "standard error"),
                               EBADF};
            if (!command_failed && is_closed(closing.setup, 2)) {
                EXPECT_EQ(run.result.error, "");
            } else if (!command_failed) {
                EXPECT_TRUE(says(run.result.error, lines_lost ? lost : ending.said, lines_lost ? "" : ending.error));
            }
            EXPECT_EQ(run.created, ending.created);
        }
    }
}

#ifndef _WIN32
// Under any limit on open descriptors, even one below the three standard
// ones, no file takes a closed standard descriptor. With the descriptors
// open, a limit up to 4 leaves no room for the input (descriptor 3) or the
// output (4); a file that takes a closed one finds no room above it. Under
// a limit of 0 nothing opens at all.
TEST(ClosedStandardDescriptor, AreFoundUnderAnyDescriptorLimit) {
#ifndef GLYPHFORM_PROGRAM_STATIC
    GTEST_SKIP() << "a dynamically linked program (this build's) cannot even be loaded under a limit below "
                    "four descriptors; the statically linked release build runs these";
#endif
    SKIP_UNDER_EMULATOR("qemu-user opens files of its own before the program starts, and under a limit of 0 to 4 "
                        "descriptors it cannot start at all");
    const ChildSetup input_closed = {StandardStream::Closed, StandardStream::Usual, StandardStream::Usual};
    const std::string trapped = Banner + Converting + TrapLines;
    struct LimitCase {
        int limit;
        ChildSetup setup;
        std::string output;
        std::string error;
        int exit_code;
        Files created;
        std::vector<Said> said = {{}};  // any one of them
    };
    std::vector<LimitCase> cases;
    for (int limit = 0; limit <= 4; ++limit) {
        // The input takes descriptor 3 and the output 4, unless descriptors
        // handed on by the runner took them.
        std::vector<Said> no_room = {{"cannot open \"ball.raw\"", EMFILE}};
        if (limit == 4) no_room.push_back({"cannot create \"out.asm\"", EMFILE});
        cases.push_back({limit, Usual, trapped, "", 1, {}, no_room});
        cases.push_back({limit, input_closed, trapped, "", 1, {}, no_room});
    }
    // The same start with room to spare: the limit alone made the trap. (The
    // test's own process may hand on a few descriptors of its runner.)
    cases.push_back({64, Usual, Banner + Converting + Done, "", 0, {{"out.asm", sprite_source(Sprite)}}});
    for (const LimitCase& c : cases) {
        SCOPED_TRACE("ulimit -n " + std::to_string(c.limit) + (c.setup.input == StandardStream::Closed ? ", 0<&-" : ""));
        const FaultRun run = run_launched(with_descriptor_limit(c.limit), c.setup, {"ball.raw", "-o", "out.asm"});
        EXPECT_EQ(run.result.exit_code, c.exit_code);
        EXPECT_EQ(run.result.output, c.output);
        const bool says_one = std::any_of(c.said.begin(), c.said.end(),
                                          [&](const Said& said) { return says(run.result.error, said, c.error); });
        EXPECT_TRUE(says_one) << run.result.error;
        EXPECT_EQ(run.created, c.created);
    }
}

// A closed standard descriptor is found when a file takes it, or when a
// command starts or a directory search opens, even as the first thing a run
// opens: the command inherits it held by the root folder, as it would
// inherit every other standard descriptor of the run. The probe at the
// pipe's far end names its descriptors on the root folder, of which the
// standard ones count (the test's runner may hand on others).
TEST(ClosedStandardDescriptor, ReachesACommandHeldByTheRootFolder) {
    struct HeldCase {
        const char* what;
        fs::path program;
        ChildSetup setup;
        bool lookup;  // the probe looks *.raw up first
        std::string found;
    };
    const ChildSetup output_closed = {StandardStream::Usual, StandardStream::Closed, StandardStream::Usual};
    const ChildSetup error_closed = {StandardStream::Usual, StandardStream::Usual, StandardStream::Closed};
    const HeldCase cases[] = {
        {"output closed", GLYPHFORM_PROGRAM, output_closed, false, "descriptor 1\n"},
        {"error closed", GLYPHFORM_PROGRAM, error_closed, false, "descriptor 2\n"},
        {"output closed, a pipe alone", RUNTIME_PROBE, output_closed, false, "descriptor 1\n"},
        {"output closed, a pipe after a search", RUNTIME_PROBE, output_closed, true, "descriptor 1\n"},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", Sprite);
        const std::string pipe = pipe_to_copy_of(INHERITED_FILES, folder.path(), "/ found.txt");
        std::vector<std::string> arguments = {"ball.raw", "-o", pipe};
        if (c.program == RUNTIME_PROBE) arguments = {"pipe", pipe.substr(5)};
        if (c.lookup) arguments.push_back("*.raw");
        const ProcessResult run = run_program(c.program, arguments, folder.path(), c.setup);
        EXPECT_EQ(run.exit_code, 0);
        std::string standard_found;
        std::istringstream found(read_file(folder / "found.txt"));
        for (std::string line; std::getline(found, line);) {
            if (line == "descriptor 0" || line == "descriptor 1" || line == "descriptor 2") standard_found += line + "\n";
        }
        EXPECT_EQ(standard_found, c.found);
        EXPECT_EQ(read_file(folder / "ball.raw"), Sprite);
    }
}

// A refused argument vector is refused whatever descriptors are closed.
TEST(ClosedStandardDescriptor, RefusedVectorEndsWithStatusOne) {
    for (const ChildSetup& setup : {ChildSetup{StandardStream::Closed, StandardStream::Closed, StandardStream::Usual},
                                    ChildSetup{StandardStream::Closed, StandardStream::Closed, StandardStream::Closed}}) {
        const FaultRun run = run_under(setup, {"ball.raw", "-o", "a\"b"});
        EXPECT_EQ(run.result.exit_code, 1);
        EXPECT_EQ(run.result.output, "");
        EXPECT_EQ(run.result.error, setup.error == StandardStream::Closed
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
        {"CON: without a reader", OutputWithoutReader, {"ball.raw", "-o", "CON:"}, "", "", 1, {},
         {"cannot write the lines to standard output", EPIPE}},
        {"ERR: without a reader", ErrorWithoutReader, {"ball.raw", "-o", "ERR:"}, trapped, "", 1, {}},
        {"standard output on a full device", OutputOnFullDevice, {"ball.raw"}, "", "", 0,
         {{"ball.raw.out", sprite_source(Sprite)}}},
        {"CON: on a full device", OutputOnFullDevice, {"ball.raw", "-o", "CON:"}, "", "", 1, {},
         {"cannot write the lines to standard output", ENOSPC}},
        {"ERR: on a full device", ErrorOnFullDevice, {"ball.raw", "-o", "ERR:"}, trapped, "", 1, {}},
        {"a command that ends with status 3", Usual, {"ball.raw", "-o", "PIPE:exit 3"}, trapped, "", 1, {},
         {"the command \"exit 3\" ended with status 3"}},
#ifdef _WIN32
        // Z: is the root of the machine wine runs on.
        {"an output on a full device", Usual, {"ball.raw", "-o", "Z:\\dev\\full"}, trapped, "", 1, {},
         {"cannot write the lines to \"Z:\\\\dev\\\\full\"", ENOSPC}},  // each backslash doubled
        {"a command that fails", Usual, {"ball.raw", "-o", "PIPE:cmd /c exit 3"}, trapped, "", 1, {},
         {"the command \"cmd /c exit 3\" ended with status 3"}},
        // 9009 is the command interpreter's status for a command it cannot find.
        {"a missing command", Usual, {"ball.raw", "-o", "PIPE:no-such-command"}, trapped, std::nullopt, 1, {},
         {"the command \"no-such-command\" ended with status 9009"}},
#else
        {"an output on a full device", Usual, {"ball.raw", "-o", "/dev/full"}, trapped, "", 1, {},
         {"cannot write the lines to \"/dev/full\"", ENOSPC}},
        {"refused vector, standard error without a reader", ErrorWithoutReader, {"ball.raw", "-o", "a\"b"}, "", "",
         1, {}},
        {"a command that fails", Usual, {"ball.raw", "-o", "PIPE:false"}, trapped, "", 1, {},
         {"the command \"false\" ended with status 1"}},
        {"a command that cannot write", Usual, {"ball.raw", "-o", "PIPE:cat > /dev/full"}, trapped, std::nullopt, 1,
         {}, {"the command \"cat > /dev/full\" ended with status 1"}},
        {"a missing command", Usual, {"ball.raw", "-o", "PIPE:no-such-command"}, trapped, std::nullopt, 1, {},
         {"the command \"no-such-command\" ended with status 127"}},
#endif
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_outcome(c, run_under(c.setup, c.arguments));
    }
}

// Only the command's status decides a PIPE: run: a command may stop reading
// whenever it likes (the channel tests make it stop before the lines are
// written), and whether it read everything cannot be known.
TEST(RealFault, TheCommandsStatusDecidesAPipeRun) {
    const std::string done = Banner + Converting + Done;
    const std::string trapped = Banner + Converting + TrapLines;
    const std::string first_line = sprite_source(Sprite).substr(0, sprite_source(Sprite).find('\n') + 1);
    const FaultCase cases[] = {
        // A PIPE: name without a command is a mistake, not a command.
        {"no command", Usual, {"ball.raw", "-o", "PIPE:"}, trapped, "", 1, {}, {"\"PIPE:\" names no command"}},
        {"blanks for a command", Usual, {"ball.raw", "-o", "PIPE:  \t"}, trapped, "", 1, {},
         {"\"PIPE:  \\t\" names no command"}},
#ifdef _WIN32
        {"a command that reads nothing", Usual, {"ball.raw", "-o", "PIPE:exit 0"}, done, "", 0, {}},
        {"a command that reads one line", Usual, {"ball.raw", "-o", "PIPE:set /p x="}, done, "", 0, {}},
        {"a command that reads all, then fails", Usual, {"ball.raw", "-o", "PIPE:more >NUL & exit 3"}, trapped,
         "", 1, {}, {"the command \"more >NUL & exit 3\" ended with status 3"}},
#else
        {"a command that reads nothing", Usual, {"ball.raw", "-o", "PIPE:true"}, done, "", 0, {}},
        {"a command that reads one line", Usual, {"ball.raw", "-o", "PIPE:read x"}, done, "", 0, {}},
        {"a command that keeps one line", Usual, {"ball.raw", "-o", "PIPE:head -n 1 > first.txt"}, done, "", 0,
         {{"first.txt", first_line}}},
        {"a command that reads all, then fails", Usual, {"ball.raw", "-o", "PIPE:cat >/dev/null; exit 3"},
         trapped, "", 1, {}, {"the command \"cat >/dev/null; exit 3\" ended with status 3"}},
        {"a command ended by a signal", Usual, {"ball.raw", "-o", "PIPE:head -c 10 > got.txt; kill -9 $$"},
         trapped, "", 1, {{"got.txt", sprite_source(Sprite).substr(0, 10)}},
         {"the command \"head -c 10 > got.txt; kill -9 $$\" was ended by a signal: " + std::string(strsignal(SIGKILL))}},
#endif
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_outcome(c, run_under(c.setup, c.arguments));
    }
}

#ifndef _WIN32
// The command starts with the broken-pipe and file-size signals unblocked
// and at their default action, whatever the program and its own parent do
// with them; every other signal the caller blocked stays blocked, for the
// program and for its command. The shell's exec hands the command the mask
// the shell got (a command it forks would get the shell's own).
TEST(RealFault, ACommandStartsWithTheWriteSignalsAtTheirDefaults) {
    const std::vector<std::string> arguments = {
        "ball.raw", "-o", "PIPE:exec grep -e SigIgn -e SigBlk /proc/self/status > signals.txt"};
    struct SignalRun {
        const char* what;
        FaultRun run;
        bool user_signal_blocked;  // SIGUSR1, which the caller blocked
    };
    const SignalRun runs[] = {
        {"started as usual", run_in_fresh_folder(GLYPHFORM_PROGRAM, Usual, arguments, Sprite), false},
        {"started with both ignored", run_launched(IgnoringWriteSignals, Usual, arguments), false},
        {"started with both and SIGUSR1 blocked", run_launched(BlockingSignals, Usual, arguments), true},
    };
    for (const SignalRun& r : runs) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.run.result.exit_code, 0);
        EXPECT_EQ(r.run.result.output, Banner + Converting + Done);
        const std::string status = r.run.created.count("signals.txt") ? r.run.created.at("signals.txt") : "";
        for (const char* mask : {"SigIgn", "SigBlk"}) {
            SCOPED_TRACE(mask);
            EXPECT_FALSE(has_signal(signal_mask(status, mask), SIGPIPE));
            EXPECT_FALSE(has_signal(signal_mask(status, mask), SIGXFSZ));
        }
        if (r.user_signal_blocked) {
            EXPECT_TRUE(has_signal(signal_mask(status, "SigBlk"), SIGUSR1)) << "the caller's mask was replaced";
        }
    }
}

// A parent that ignores SIGCHLD hands that on to the program, whose
// commands would then be reaped unseen, with no status to be had. The
// program puts the signal back to its default: the status decides as ever.
TEST(RealFault, APipeRunIgnoresTheParentsIgnoredChildSignal) {
    std::vector<std::string> probe(IgnoringChildSignal.begin() + 1, IgnoringChildSignal.end());
    probe.insert(probe.end(), {"grep", "SigIgn", "/proc/self/status"});
    const ProcessResult parent = run_program(IgnoringChildSignal.front(), probe);
    ASSERT_TRUE(has_signal(signal_mask(parent.output, "SigIgn"), SIGCHLD)) << "the launcher leaves SIGCHLD alone";

    const FaultCase cases[] = {
        {"a command that succeeds", Usual, {"ball.raw", "-o", "PIPE:cat > piped.txt"}, Banner + Converting + Done, "",
         0, {{"piped.txt", sprite_source(Sprite)}}},
        {"a command that fails", Usual, {"ball.raw", "-o", "PIPE:cat >/dev/null; exit 3"},
         Banner + Converting + TrapLines, "", 1, {}, {"the command \"cat >/dev/null; exit 3\" ended with status 3"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        expect_outcome(c, run_launched(IgnoringChildSignal, c.setup, c.arguments));
    }
}

// Room under the file-size limit for the console's lines and for part of
// the output's.
constexpr long RoomForPartOfTheLines = 256;

// A run that meets the file-size limit ends in the trap instead of being
// killed, and leaves the output as it was: no file, or the old one, never
// the empty file of a limit of 0 nor the lines that fitted under a limit
// with room for part of them.
TEST(RealFault, FileSizeLimitEndsInTheTrapAndLeavesTheOutputAsItWas) {
    const std::string sprite(63, '\xff');
    const std::string console = Banner + Converting + TrapLines;
    ASSERT_LT(console.size(), static_cast<std::size_t>(RoomForPartOfTheLines));
    ASSERT_GT(sprite_source(sprite).size(), static_cast<std::size_t>(RoomForPartOfTheLines));
    struct Case {
        const char* what;
        long limit;
        std::optional<std::string> before;  // the output before the run; none: no such file
        std::string output;                 // the console's lines, as far as the limit lets them
    };
    const Case cases[] = {
        {"no room, a new output", 0, std::nullopt, ""},
        {"no room, an existing output", 0, "OLD\n", ""},
        {"room for part of the lines, a new output", RoomForPartOfTheLines, std::nullopt, console},
        {"room for part of the lines, an existing output", RoomForPartOfTheLines, "OLD\n", console},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", sprite);
        if (c.before) write_file(folder / "ball.raw.out", *c.before);
        ChildSetup limited;
        limited.file_size_limit = c.limit;
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"ball.raw"}, folder.path(), limited);
        EXPECT_EQ(run.signal, 0) << "killed by a signal";
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, c.output);
        Files expected{{"ball.raw", sprite}};
        if (c.before) expected["ball.raw.out"] = *c.before;
        EXPECT_EQ(files_below(folder.path()), expected);
    }
}

// An output with a second name, or one reached through a symbolic link,
// keeps its bytes under both names too, and the link keeps leading to it.
TEST(RealFault, FileSizeLimitLeavesALinkedOutputAsItWas) {
    const std::string sprite(63, '\xff');
    for (const bool symbolic : {false, true}) {
        SCOPED_TRACE(symbolic ? "a symbolic link" : "a second name");
        ScratchDirectory folder;
        write_file(folder / "ball.raw", sprite);
        write_file(folder / "other.asm", "OLD\n");
        if (symbolic) {
            fs::create_symlink("other.asm", folder / "out.asm");
        } else {
            fs::create_hard_link(folder / "other.asm", folder / "out.asm");
        }
        ChildSetup limited;
        limited.file_size_limit = RoomForPartOfTheLines;
        const ProcessResult run =
            run_program(GLYPHFORM_PROGRAM, {"ball.raw", "-o", "out.asm"}, folder.path(), limited);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, Banner + Converting + TrapLines);
        EXPECT_EQ(first_line(run.error),
                  "glyphform: cannot write the lines to \"out.asm\": " + program_reason(EFBIG) + "\n");
        EXPECT_EQ(fs::is_symlink(folder / "out.asm"), symbolic);
        EXPECT_EQ(read_file(folder / "out.asm"), "OLD\n");
        Files expected{{"ball.raw", sprite}, {"other.asm", "OLD\n"}};
        if (!symbolic) expected["out.asm"] = "OLD\n";  // a link is no file of the folder's
        EXPECT_EQ(files_below(folder.path()), expected);
    }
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
    return run_program("/bin/sh",
                       {"-c", "exec " + shell_start("\"$0\"") + " " + arguments_and_redirections,
                        utf8_text(GLYPHFORM_PROGRAM)},
                       folder.path());
#endif
}

// Runs `command` through the shell in a folder that holds the sprite alone
// and checks that the run failed: status 1, `output` on standard output,
// `said` on standard error, and the sprite's file, holding `input_after`, the
// only file left.
void expect_failed_run(const std::string& command, const std::string& output, const Said& said,
                       const std::string& input_after) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const ProcessResult run = run_through_shell(folder, command);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, output);
    EXPECT_TRUE(says(run.error, said));
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", input_after}}));
}

// A standard stream that stands on the input: the lines that CON: or ERR:
// sent there would land in the input and be read back as sprite bytes.
// ERR: is refused as the lines' channel; standard output on the input
// refuses the input itself, when it is opened. The line that says why never
// goes into the input, and nor does the console text.
TEST(StandardStreamOnTheInput, IsRefusedAsTheLinesChannel) {
    struct Case {
        const char* what;
        std::string command;
        std::string output;  // captured standard output
        Said said = {};      // on the captured standard error
    };
    const std::string trapped = Banner + Converting + TrapLines;
    const Said output_on_the_input = {"\"ball.raw\" is where standard output goes; it cannot be the input too"};
    const Case cases[] = {
        {"ERR: on 2>>", "ball.raw -o ERR: 2>>ball.raw", trapped},
        {"CON: on 1>>", "ball.raw -o CON: >>ball.raw", "", output_on_the_input},
#ifndef _WIN32
        {"ERR: on 2<>", "ball.raw -o ERR: 2<>ball.raw", trapped},
        {"CON: on 1<>", "ball.raw -o CON: 1<>ball.raw", "", output_on_the_input},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failed_run(c.command, c.output, c.said, Sprite);
    }
}

// Nothing the program writes reaches the file it converts, whichever way a
// run ends and whichever standard stream stands on the input, read and
// written or appended to: the input keeps its bytes and its time. Console
// text would land in it, so standard output there fails every run that
// names it; standard error there takes nothing, which only a run that
// succeeds can bear.
TEST(TheInput, IsNeverWrittenWhereverTheStandardStreamsStand) {
    struct Kind {
        const char* what;
        std::string arguments;
        bool succeeds;
    };
    const Kind kinds[] = {
        {"a conversion", "ball.raw -o out.asm", true},
        {"a conversion to CON:", "ball.raw -o CON:", true},
        {"a conversion to ERR:", "ball.raw -o ERR:", false},
        {"an output that cannot be created", "ball.raw -o nowhere/out.asm", false},
        {"a full device", std::string("ball.raw -o ") + FullDeviceName, false},
        {"a command that fails", "ball.raw -o \"PIPE:exit 3\"", false},
        {"a second argument that is not -o", "ball.raw -x y", false},
        {"an input named by a pattern", "\"*.raw\"", false},
        {"an output that is the input", "ball.raw -o ball.raw", false},
        {"an output name with a wildcard", "ball.raw -o out?.asm", false},
    };
    struct Redirection {
        const char* redirection;
        bool output;  // standard output, else standard error
    };
    const Redirection streams[] = {
        {">>ball.raw", true},
        {"2>>ball.raw", false},
#ifndef _WIN32
        {"1<>ball.raw", true},
        {"2<>ball.raw", false},
#endif
    };
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const Redirection& stream : streams) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + " with " + stream.redirection);
            ScratchDirectory folder;
            write_file(folder / "ball.raw", Sprite);
            fs::last_write_time(folder / "ball.raw", old_time);
            const auto time_before = fs::last_write_time(folder / "ball.raw");  // as the file system keeps it
            const ProcessResult run = run_through_shell(folder, kind.arguments + " " + stream.redirection);
            EXPECT_EQ(read_file(folder / "ball.raw"), Sprite);
            EXPECT_EQ(fs::file_size(folder / "ball.raw"), Sprite.size());
            EXPECT_EQ(fs::last_write_time(folder / "ball.raw"), time_before);
            const bool succeeds = kind.succeeds && !stream.output;
            EXPECT_EQ(run.exit_code, succeeds ? 0 : 1);
            // What the other stream got: the console text, or one line that
            // says why.
            if (stream.output) {
                EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
                EXPECT_EQ(run.error.rfind("glyphform: ", 0), 0u) << run.error;
            } else {
                EXPECT_EQ(run.output.rfind(Banner + "Converting ", 0), 0u) << run.output;
            }
        }
    }
}

// Standard error on the input takes no line into it, whenever the run
// fails: before the input is opened (a second argument that is not -o, an
// input named by a pattern), or after it has closed (a full device, a
// command that fails).
TEST(StandardErrorOnTheInput, TakesNoLineIntoIt) {
    const std::string trapped = Banner + Converting + TrapLines;
    const std::string trapped_pattern = Banner + converting_line("*.raw") + TrapLines;
    struct Case {
        const char* what;
        std::string command;
        std::string output;
    };
    const Case cases[] = {
        {"a full device", std::string("ball.raw -o ") + FullDeviceName + " 2>>ball.raw", trapped},
        {"a second argument that is not -o", "ball.raw -x y 2>>ball.raw", trapped},
        {"an input named by a pattern", "\"*.raw\" 2>>ball.raw", trapped_pattern},
#ifndef _WIN32
        {"a full device, read and written", "ball.raw -o /dev/full 2<>ball.raw", trapped},
        {"a command that fails", "ball.raw -o PIPE:false 2<>ball.raw", trapped},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failed_run(c.command, c.output, {}, Sprite);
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
        std::string log_after;  // before the line that says why, if it goes there
        std::string output;     // captured standard output
        Said said_in_log = {};
    };
    const std::string trapped = Banner + Converting + TrapLines;
    // The line that says why goes where standard error goes, as the console
    // messages go where standard output goes.
    const auto is_where = [](const std::string& name, const char* stream) {
        return Said{"\"" + name + "\" is where " + stream + " goes; it cannot be the output too"};
    };
    const Case cases[] = {
        {"standard output's file by its name", "ball.raw -o log.txt >>log.txt", "earlier\n", "earlier\n" + trapped,
         ""},
        // Looked at, not opened: on Windows too, where cmd holds the file of
        // 2>> without sharing it for writing.
        {"standard error's file by its name", "ball.raw -o log.txt 2>>log.txt", "earlier\n", "earlier\n", trapped,
         is_where("log.txt", "standard error")},
#ifndef _WIN32
        {"/dev/stdout", "ball.raw -o /dev/stdout >log.txt", "", trapped, ""},
        {"/dev/stderr", "ball.raw -o /dev/stderr >log.txt 2>&1", "", trapped, "",
         is_where("/dev/stderr", "standard output")},
        {"/dev/stderr, appended", "ball.raw -o /dev/stderr 2>>log.txt", "earlier\n", "earlier\n", trapped,
         is_where("/dev/stderr", "standard error")},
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
        Files files = files_below(folder.path());
        EXPECT_TRUE(says(files["log.txt"], c.said_in_log, c.log_after));
        files.erase("log.txt");
        EXPECT_EQ(files, (Files{{"ball.raw", Sprite}}));
    }
}

#ifndef _WIN32
// A standard stream closed at the start and named as the output, by any of
// its names, takes the lines to no one: whatever holds the closed
// descriptor opens for no writing, and the run ends in the trap instead of
// "Done!" over lines that went nowhere.
TEST(ClosedStandardDescriptor, NamedAsTheOutputFailsTheRun) {
    struct Case {
        std::string command;
        std::string output;  // captured standard output
        Said said;           // on the captured standard error
    };
    const std::string trapped = Banner + Converting + TrapLines;
    const auto cannot_write = [](const std::string& name) {
        return Said{"cannot open \"" + name + "\" to write it", EISDIR};
    };
    const Case cases[] = {
        {"ball.raw -o /dev/stdout >&-", "", cannot_write("/dev/stdout")},
        {"ball.raw -o /proc/self/fd/1 >&-", "", cannot_write("/proc/self/fd/1")},
        {"ball.raw -o /dev/fd/1 >&-", "", cannot_write("/dev/fd/1")},
        {"ball.raw -o /dev/stderr 2>&-", trapped, {}},
        {"ball.raw -o /dev/stdin <&-", trapped, cannot_write("/dev/stdin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        expect_failed_run(c.command, c.output, c.said, Sprite);
    }
}
#endif

// The command gets the channel's pipe and the standard streams, and no
// other file of the run: the probe at its end looks through every handle or
// descriptor it holds for one on the input. A user whom permissions bind
// opens the read-only input for reading alone, by a way of its own.
TEST(RealFault, ACommandInheritsNoFileOfTheRun) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    write_file(folder / "locked.raw", Sprite);
    fs::permissions(folder / "locked.raw", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string probe = pipe_to_copy_of(INHERITED_FILES, folder.path(), "");  // the input and the report follow
    as_unprivileged_user(folder.path(), [&] {
        for (const std::string input : {"ball.raw", "locked.raw"}) {
            SCOPED_TRACE(input);
            const ProcessResult run =
                run_program(GLYPHFORM_PROGRAM, {input, "-o", probe + input + " found.txt"}, folder.path());
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.output, Banner + converting_line(input) + Done);
            EXPECT_EQ(read_file(folder / "found.txt"), "none" + FileLineEnd);
            EXPECT_EQ(read_file(folder / input), Sprite);
        }
    });
}

}  // namespace
