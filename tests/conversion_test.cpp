// Whole conversion runs as a child process: the sprite source written, the
// console lines, the exit status and the files left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/program_texts.h"
#include "support/reason_lines.h"
#include "support/unprivileged.h"
#include "support/utf8_paths.h"

#ifdef _WIN32
#include <windows.h>  // after the program's headers, whose names its byte would shadow
#endif

namespace fs = std::filesystem;

namespace {

// Puts input files into a scratch folder, starts the converter on them through convert, and
// compares what comes back and what then lies in the folder with expected values. The folder is
// filled, and any snapshot of it taken, before the run; a result holds an exit code, so the files
// are read once the child has ended. The table tests make a new folder for each row, so no row
// sees another's output, while some later tests run several conversions in one folder. Expected
// source text comes from sprite_source, save in the first test, which spells it out so that a
// mistake shared by helper and program would show.
std::string bytes_of(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// The folder is handed over with the arguments, so the tests can name files relative to it, and
// the console lines repeat those short names and not a path that changes with each run.
ProcessResult convert(const ScratchDirectory& folder, const std::vector<std::string>& arguments) {
    return run_program(GLYPHFORM_PROGRAM, arguments, folder.path());
}

TEST(SpriteSource, WritesTheWorkedExampleLineByteForByte) {
    ScratchDirectory folder;
    // These 21 bytes fill exactly one output line. The other 42 of the 63 are missing from the
    // file and must come out as zeros, which makes the second and third lines.
    const std::string sprite =
        bytes_of({0x00, 0x0A, 0xFF, 0x10, 0x01, 0x80, 0x7F, 0x3C, 0xC0, 0x07, 0xFF, 0xE0, 0x0F, 0xFF,
                  0xF0, 0x1F, 0xFF, 0xF8, 0x3F, 0xFF, 0xFC});
    write_file(folder / "ball.raw", sprite);

    const ProcessResult run = convert(folder, {"ball.raw"});

    EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
    EXPECT_EQ(run.exit_code, 0);
    std::string zeros = "!byte ";
    // The comma stands between values only: i from 0 to 19 adds "$0," and i = 20 adds a bare "$0",
    // 21 values in all.
    for (int i = 0; i < 21; ++i) zeros += i < 20 ? "$0," : "$0";
    // Values are lower-case hex without leading zeros: 0x0A becomes $a, 0x07 becomes $7 and 0x00
    // becomes $0. The last line has a line end too.
    EXPECT_EQ(read_file(folder / "ball.raw.out"),
              "!byte $0,$a,$ff,$10,$1,$80,$7f,$3c,$c0,$7,$ff,$e0,$f,$ff,$f0,$1f,$ff,$f8,$3f,$ff,$fc" +
                  FileLineEnd + zeros + FileLineEnd + zeros + FileLineEnd);
}

// One row of the table below. The last two fields have defaults, so a row that writes to the
// default name with no file there before gives only its label and its input.
struct SourceCase {
    const char* what;
    std::string input;
    std::string named_output{};  // given after -o; empty: the default name
    bool output_exists = false;  // a longer file of that name is there before the run
};

TEST(SpriteSource, TurnsTheFirst63BytesIntoThreeLines) {
    std::string counting;
    // The cast keeps the low eight bits: i = 36 gives 255 and i = 37 gives 262, stored as 6. As 7
    // is odd, values repeat only after 256 steps, so all 200 bytes differ and a skipped, doubled
    // or shifted byte changes the output.
    for (int i = 0; i < 200; ++i) counting += static_cast<char>(i * 7 + 3);
    // Inputs that hold a zero byte go through bytes_of, because a string built from a literal
    // would stop at the first zero. The row with line ends would fail under a text-mode read on
    // Windows, which turns CR LF into one byte and takes 0x1A for the end of the file.
    const SourceCase cases[] = {
        {"empty input", ""},
        {"short input, zero-filled", "\x01\x02\x03"},
        {"exactly 63 bytes", counting.substr(0, 63)},
        {"longer input: its first 63 bytes", counting},
        {"value texts", bytes_of({0x00, 0x07, 0x0A, 0x10, 0x3C, 0x80, 0xFF})},
        {"line ends and zero bytes are plain values", bytes_of({'\n', '\r', 0, '\r', '\n', 0x1A, 0})},
        {"existing output file replaced", "\x11", "", true},
        {"existing named output file replaced", "\x11", "named.asm", true},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "in.raw", c.input);
        std::vector<std::string> arguments{"in.raw"};
        if (!c.named_output.empty()) arguments.insert(arguments.end(), {"-o", c.named_output});
        const std::string output = c.named_output.empty() ? "in.raw.out" : c.named_output;
        // Three lines take at most 273 bytes: 6 for "!byte ", 63 for the values, 20 commas and a
        // two-byte line end, three times. A file that was overwritten but not cut short would keep
        // some of the 1000 x's.
        if (c.output_exists) write_file(folder / output, std::string(1000, 'x'));

        const ProcessResult run = convert(folder, arguments);

        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, Banner + converting_line("in.raw") + Done);
        // Comparing the whole folder also catches a changed input and any extra file left behind.
        EXPECT_EQ(files_below(folder.path()), (Files{{"in.raw", c.input}, {output, sprite_source(c.input)}}));
    }
}

// An input of 3 GiB, past what a signed 32-bit size holds, is a file like
// any other: a 32-bit system finds it, opens it and takes its first 63
// bytes. The file is sparse: the sprite, then a hole.
TEST(SpriteSource, TakesTheFirst63BytesOfAThreeGibibyteInput) {
    ScratchDirectory folder;
    const std::string sprite = "\x3c\x7e\xff";
    write_file(folder / "big.raw", sprite);
    fs::resize_file(folder / "big.raw", std::uintmax_t{3} << 30);

    const ProcessResult run = convert(folder, {"big.raw"});

    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(run.output, Banner + converting_line("big.raw") + Done);
    EXPECT_EQ(read_file(folder / "big.raw.out"), sprite_source(sprite));
}

// Each row runs in a fresh folder holding ball.raw, a sprites folder with
// ball.raw inside and an empty folder named dir. A run that fails says why
// on standard error, in one line; one that succeeds says nothing there.
struct RunCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string console;  // after the banner
    int exit_code;
    Files created;  // files besides those the folder starts with
    Said said = {};
};

const std::string OnlyDashO = "; only -o may stand there";
// Gives no error number, unlike the rows with ENOENT or ENOSPC: the refusal is the program's own
// rule and no system call failed.
Said holds_a_wildcard(const std::string& name) {
    return {"the output name \"" + name + "\" holds a wildcard, * or ?, which no output name may"};
}
const std::string NotTheOutputToo = " is the input file; it cannot be the output too";

// None of the three bytes is zero, so the literal is held whole. Converted, they start the first
// line as $3c,$7e,$ff and zeros fill the rest.
const std::string Sprite = "\x3c\x7e\xff";

TEST(ConversionRun, EndsAsTheCommandLineDecides) {
    const std::string converted = sprite_source(Sprite);
    const std::string trapped_ball = converting_line("ball.raw") + TrapLines;
    const RunCase cases[] = {
        {"default output name", {"ball.raw"}, converting_line("ball.raw") + Done, 0, {{"ball.raw.out", converted}}},
        {"named output", {"ball.raw", "-o", "out"}, converting_line("ball.raw") + Done, 0, {{"out", converted}}},
        {"fourth argument ignored", {"ball.raw", "-o", "out", "extra"}, converting_line("ball.raw") + Done, 0,
         {{"out", converted}}},
        {"directory part, slashes", {"sprites/ball.raw"}, converting_line("sprites/ball.raw") + Done, 0,
         {{"sprites/ball.raw.out", converted}}},
        {"directory part, backslashes", {"sprites\\ball.raw"}, converting_line("sprites\\ball.raw") + Done, 0,
         {{"sprites/ball.raw.out", converted}}},
        {"output into a folder", {"ball.raw", "-o", "dir/x.asm"}, converting_line("ball.raw") + Done, 0,
         {{"dir/x.asm", converted}}},
        {"missing file", {"nothing.raw"}, BadFilename, 1, {}, {"no file \"nothing.raw\" to convert"}},
        {"directory", {"dir"}, BadFilename, 1, {}, {"no file \"dir\" to convert: it is a folder"}},
        {"empty argument", {""}, BadFilename, 1, {}, {"no file \"\" to convert"}},
        // The line on standard error cannot clear a terminal, by C0 or C1 controls.
        {"name with controls", {"\x1b[2J\xc2\x9b" "H.raw"}, BadFilename, 1, {},
         {"no file \"\\x1b[2J\\xc2\\x9bH.raw\" to convert"}},
#ifndef _WIN32
        // A Windows command line holds characters, and no byte of its own.
        {"name with a C1 control as a byte", {"\x9b" "2J.raw"}, BadFilename, 1, {},
         {"no file \"\\x9b2J.raw\" to convert"}},
#endif
        {"wildcard that matches nothing", {"*.none"}, BadFilename, 1, {}, {"no file \"*.none\" to convert"}},
        {"wildcard input", {"*.raw"}, converting_line("*.raw") + TrapLines, 1, {}, {"cannot open \"*.raw\"", ENOENT}},
        {"upper-case switch", {"ball.raw", "-O", "out"}, trapped_ball, 1, {}, {"the second argument is \"-O\"" + OnlyDashO}},
        {"other second argument", {"ball.raw", "other"}, trapped_ball, 1, {},
         {"the second argument is \"other\"" + OnlyDashO}},
        {"-o with no name", {"ball.raw", "-o"}, trapped_ball, 1, {}, {"no output name follows -o"}},
        {"missing output folder", {"ball.raw", "-o", "nowhere/out"}, trapped_ball, 1, {},
         {"cannot create \"nowhere/out\"", ENOENT}},
        // No system makes a file of such a name, and it matches no file to replace.
        {"wildcard output", {"ball.raw", "-o", "*.asm"}, trapped_ball, 1, {}, holds_a_wildcard("*.asm")},
        {"wildcard output in a folder", {"ball.raw", "-o", "dir/ball?.asm"}, trapped_ball, 1, {},
         holds_a_wildcard("dir/ball?.asm")},
        {"wildcard output that matches a file", {"ball.raw", "-o", "ball.r?w"}, trapped_ball, 1, {},
         holds_a_wildcard("ball.r?w")},
        {"a command that fails", {"ball.raw", "-o", "PIPE:exit 3"}, trapped_ball, 1, {},
         {"the command \"exit 3\" ended with status 3"}},
#ifdef _WIN32
        {"null device output", {"ball.raw", "-o", "NUL"}, converting_line("ball.raw") + Done, 0, {}},
#else
        {"null device output", {"ball.raw", "-o", "/dev/null"}, converting_line("ball.raw") + Done, 0, {}},
#endif
        {"output is the input", {"ball.raw", "-o", "ball.raw"}, trapped_ball, 1, {}, {"\"ball.raw\"" + NotTheOutputToo}},
        {"output is the input, dot slash", {"ball.raw", "-o", "./ball.raw"}, trapped_ball, 1, {},
         {"\"./ball.raw\"" + NotTheOutputToo}},
        {"output is the input, dot backslash", {"ball.raw", "-o", ".\\ball.raw"}, trapped_ball, 1, {},
         {"\".\\\\ball.raw\"" + NotTheOutputToo}},  // the line doubles a backslash
        {"output is the input, through a folder", {"sprites/ball.raw", "-o", "sprites/../sprites/ball.raw"},
         converting_line("sprites/ball.raw") + TrapLines, 1, {}, {"\"sprites/../sprites/ball.raw\"" + NotTheOutputToo}},
#ifdef _WIN32
        {"output is the input, other letter case", {"ball.raw", "-o", "BALL.RAW"}, trapped_ball, 1, {},
         {"\"BALL.RAW\"" + NotTheOutputToo}},
        // Z: is the root of the machine wine runs on.
        {"full disk", {"ball.raw", "-o", "Z:\\dev\\full"}, trapped_ball, 1, {},
         {"cannot write the lines to \"Z:\\\\dev\\\\full\"", ENOSPC}},  // each backslash doubled
#else
        {"full disk", {"ball.raw", "-o", "/dev/full"}, trapped_ball, 1, {},
         {"cannot write the lines to \"/dev/full\"", ENOSPC}},
#endif
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", Sprite);
        fs::create_directory(folder / "sprites");
        fs::create_directory(folder / "dir");
        write_file(folder / "sprites" / "ball.raw", Sprite);
        Files expected = files_below(folder.path());
        expected.insert(c.created.begin(), c.created.end());

        const ProcessResult run = convert(folder, c.arguments);

        EXPECT_EQ(run.output, Banner + c.console);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(files_below(folder.path()), expected);
        EXPECT_TRUE(says(run.error, c.said));
    }
}

#ifndef _WIN32
// A name whose last part holds * or ? is no output, even where a file of
// that very name is there to replace: it is left as it was. An input of
// such a name converts, under -o, but its default output holds the
// wildcard too.
TEST(ConversionRun, RefusesAWildcardOutputThatExists) {
    struct Case {
        std::vector<std::string> arguments;
        const char* refused;
    };
    const Case cases[] = {
        {{"ball.raw", "-o", "out?.asm"}, "out?.asm"},
        {{"ball.raw", "-o", "dir/*.asm"}, "dir/*.asm"},
        {{"b?ll.raw"}, "b?ll.raw.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", Sprite);
        write_file(folder / "b?ll.raw", Sprite);
        fs::create_directory(folder / "dir");
        write_file(folder / c.refused, "OLD");
        const Files before = files_below(folder.path());
        const ProcessResult run = convert(folder, c.arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, Banner + converting_line(c.arguments.front()) + TrapLines);
        EXPECT_TRUE(says(run.error, holds_a_wildcard(c.refused)));
        EXPECT_EQ(files_below(folder.path()), before);
    }
    ScratchDirectory folder;
    write_file(folder / "b?ll.raw", Sprite);
    EXPECT_EQ(convert(folder, {"b?ll.raw", "-o", "ball.asm"}).exit_code, 0);
    EXPECT_EQ(read_file(folder / "ball.asm"), sprite_source(Sprite));
}
#endif

// Only the last part of an output name is refused for a wildcard: a folder
// on the way may hold one where the system allows it. Windows allows none,
// and its own reason says so, not the wildcard rule.
TEST(ConversionRun, TakesAWildcardInAFolderOfTheOutput) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const ProcessResult run = convert(folder, {"ball.raw", "-o", "out?/ball.asm"});
    EXPECT_EQ(run.error.find("wildcard"), std::string::npos) << run.error;
#ifdef _WIN32
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.error.find("glyphform: cannot create \"out?/ball.asm\": "), std::string::npos) << run.error;
#else
    fs::create_directory(folder / "out?");
    const ProcessResult in_the_folder = convert(folder, {"ball.raw", "-o", "out?/ball.asm"});
    EXPECT_EQ(in_the_folder.exit_code, 0) << in_the_folder.error;
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out?/ball.asm", sprite_source(Sprite)}}));
#endif
}

#ifdef _WIN32

// On Windows the reason is the system's, never the C library's text for
// the errno value it maps a system code to: a missing folder reads as the
// system says it, and so does an input that another program holds without
// sharing it.
TEST(ConversionRun, GivesTheSystemsReasonOnWindows) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const ProcessResult missing = convert(folder, {"ball.raw", "-o", "gen\\ball.asm"});
    EXPECT_EQ(missing.error,
              "glyphform: cannot create \"gen\\\\ball.asm\": " + system_text(ERROR_PATH_NOT_FOUND) + "\n");
    const HANDLE held = CreateFileW((folder / "ball.raw").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProcessResult shared = convert(folder, {"ball.raw", "-o", "out.asm"});
    CloseHandle(held);
    EXPECT_EQ(shared.error, "glyphform: cannot open \"ball.raw\": " + system_text(ERROR_SHARING_VIOLATION) + "\n");
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}}));
}

// A \\?\ name, which the system takes as it stands, divides its folders by
// either separator as every other name does, for the input's lookup as for
// the output.
TEST(ConversionRun, TakesAnExtendedNameWithSlashesForTheInputAndTheOutput) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    std::string absolute = fs::absolute(folder.path()).string();
    for (char& byte : absolute) {
        if (byte == '\\') byte = '/';
    }
    const std::string extended = "\\\\?\\" + absolute;
    const ProcessResult run = convert(folder, {extended + "/ball.raw", "-o", extended + "/out.asm"});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"out.asm", sprite_source(Sprite)}}));
}

// The names Windows keeps for its devices lead to no file in any folder:
// "Bad filename!", and the line says what they are.
TEST(ConversionRun, TakesADeviceNameForNoInput) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    fs::create_directory(folder / "sp");
    for (const char* input : {"NUL", "com1", "nul.raw", "sp\\nul"}) {
        SCOPED_TRACE(input);
        const ProcessResult run = convert(folder, {input});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, Banner + BadFilename);
        std::string quoted = input;
        if (quoted == "sp\\nul") quoted = "sp\\\\nul";
        EXPECT_EQ(run.error, "glyphform: no file \"" + quoted + "\" to convert: it is no plain file\n");
    }
}

// A word whose quoted stretch comes after some of its text keeps that text:
// out"x y" is the one name outx y, as every Windows program reads it.
TEST(ConversionRun, KeepsTheTextBeforeAQuoteInsideAWord) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const ProcessResult run = run_wide_command_line(GLYPHFORM_PROGRAM, L"glyphform ball.raw -o out\"x y\"", folder.path());
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"outx y", sprite_source(Sprite)}}));
}
#endif

TEST(ConversionRun, ConvertsNamesWithBlanks) {
    ScratchDirectory folder;
    write_file(folder / "my ball.raw", Sprite);
    // Each name is a single argument. Were it split at the blank, the input would be "my", which
    // is not there, and the run would end as a bad filename.
    const ProcessResult run = convert(folder, {"my ball.raw", "-o", "my out.asm"});
    EXPECT_EQ(run.output, Banner + converting_line("my ball.raw") + Done);
    EXPECT_EQ(read_file(folder / "my out.asm"), sprite_source(Sprite));
    EXPECT_EQ(convert(folder, {"my ball.raw"}).exit_code, 0);
    EXPECT_EQ(read_file(folder / "my ball.raw.out"), sprite_source(Sprite));
}

TEST(ConversionRun, ConvertsHiddenAndReadOnlyInputs) {
    ScratchDirectory folder;
    write_file(folder / ".hidden.raw", Sprite);
    write_file(folder / "locked.raw", Sprite);
    fs::permissions(folder / "locked.raw", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    hide_file(folder / ".hidden.raw");
    // Run by a user whom permissions bind, the program may only read the
    // inputs made here, and opens them for reading alone.
    as_unprivileged_user(folder.path(), [&] {
        for (const char* input : {".hidden.raw", "locked.raw"}) {
            SCOPED_TRACE(input);
            const ProcessResult run = convert(folder, {input});
            EXPECT_EQ(run.output, Banner + converting_line(input) + Done);
            EXPECT_EQ(read_file(folder / (std::string(input) + ".out")), sprite_source(Sprite));
            EXPECT_EQ(read_file(folder / input), Sprite);
        }
    });
}

#ifndef _WIN32
// A watcher that rebuilds on every file closed after writing must not see the
// sprite among them: the input is opened for reading alone, even where it
// could be written, and an output that is the input, under any name, is
// refused from a look at the name, before anything is opened to write.
TEST(ConversionRun, NeverOpensItsInputForWriting) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    fs::create_directory(folder / "sub");
    fs::create_hard_link(folder / "ball.raw", folder / "second.raw");
    fs::create_symlink("ball.raw", folder / "link.raw");
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"ball.raw"}, 0},
        {{"ball.raw", "-o", "ball.raw"}, 1},
        {{"ball.raw", "-o", "./ball.raw"}, 1},
        {{"ball.raw", "-o", ".\\ball.raw"}, 1},
        {{"ball.raw", "-o", "sub/../ball.raw"}, 1},
        {{"ball.raw", "-o", "second.raw"}, 1},
        {{"ball.raw", "-o", "link.raw"}, 1},
        {{"link.raw", "-o", "ball.raw"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(typed(c.arguments));
        const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watcher, (folder / "ball.raw").c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0)
            << std::strerror(errno);

        const ProcessResult run = convert(folder, c.arguments);
        EXPECT_EQ(run.exit_code, c.status);
        if (c.status != 0) {
            EXPECT_NE(run.error.find("is the input file; it cannot be the output too"), std::string::npos) << run.error;
        }

        int closed_after_reading = 0, closed_after_writing = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t length; (length = read(watcher, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_CLOSE_NOWRITE) ++closed_after_reading;
                if (event->mask & IN_CLOSE_WRITE) ++closed_after_writing;
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watcher);
        EXPECT_GE(closed_after_reading, 1);
        EXPECT_EQ(closed_after_writing, 0);
        EXPECT_EQ(read_file(folder / "ball.raw"), Sprite);
    }
}

// "Bad filename!" comes with the true reason on standard error: what the
// name leads to when that is no plain file, or why the lookup could not
// look, where the name is not simply missing.
TEST(ConversionRun, TellsWhyNoInputWasFound) {
    ScratchDirectory folder;
    ASSERT_EQ(mkfifo((folder / "pipe.raw").c_str(), 0600), 0);
    std::string long_path;
    while (long_path.size() < 5000) long_path += std::string(200, 'd') + "/";
    long_path += "ball.raw";
    struct Case {
        std::string input;
        Said said;
    };
    const Case cases[] = {
        {"pipe.raw", {"no file \"pipe.raw\" to convert: it is no plain file"}},
        {"/dev/null", {"no file \"/dev/null\" to convert: it is no plain file"}},
        {long_path, {"no file \"" + long_path + "\" to convert", ENAMETOOLONG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        const ProcessResult run = convert(folder, {c.input});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.output, Banner + BadFilename);
        EXPECT_TRUE(says(run.error, c.said));
    }
    // A folder the user may not enter hides its files; root enters every one.
    as_unprivileged_user(folder.path(), [&] {
        fs::create_directory(folder / "locked");
        write_file(folder / "locked" / "ball.raw", Sprite);
        fs::permissions(folder / "locked", fs::perms::none, fs::perm_options::replace);
        const ProcessResult run = convert(folder, {"locked/ball.raw"});
        fs::permissions(folder / "locked", fs::perms::owner_all, fs::perm_options::replace);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(first_line(run.error), "glyphform: no file \"locked/ball.raw\" to convert: " +
                                             program_reason(EACCES) + "\n");
    });
}

// A symbolic link that leads nowhere is refused as an output, and says so:
// no file is made through it, not even in an existing folder.
TEST(ConversionRun, RefusesALinkThatLeadsNowhere) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    fs::create_directory(folder / "there");
    fs::create_symlink("there/missing.asm", folder / "out.asm");
    const ProcessResult run = convert(folder, {"ball.raw", "-o", "out.asm"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.error, "glyphform: \"out.asm\" is a symbolic link that leads nowhere\n");
    EXPECT_FALSE(fs::exists(folder / "there" / "missing.asm"));
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}}));
}

// A symbolic link to the output keeps leading to it: the file it leads to,
// in a folder of its own, is replaced, and nothing is left beside either.
TEST(ConversionRun, ReplacesTheFileALinkLeadsTo) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    fs::create_directory(folder / "elsewhere");
    write_file(folder / "elsewhere" / "real.asm", "OLD");
    fs::create_symlink("elsewhere/real.asm", folder / "out.asm");
    const ProcessResult run = convert(folder, {"ball.raw", "-o", "out.asm"});
    EXPECT_EQ(run.exit_code, 0) << run.error;
    EXPECT_TRUE(fs::is_symlink(folder / "out.asm"));
    EXPECT_EQ(fs::read_symlink(folder / "out.asm"), "elsewhere/real.asm");
    EXPECT_EQ(files_below(folder.path()),
              (Files{{"ball.raw", Sprite}, {"elsewhere/real.asm", sprite_source(Sprite)}}));
}

// A link that leads to a pipe names no file to replace: /dev/stdout and
// /dev/fd/1 write the lines into the pipe, in place.
TEST(ConversionRun, WritesThroughALinkToAPipe) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    for (const char* output : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(output);
        const ProcessResult run = run_program(
            "/bin/sh", {"-c", shell_start("\"$0\"") + " ball.raw -o \"$1\" | cat", utf8_text(GLYPHFORM_PROGRAM), output},
            folder.path());
        EXPECT_EQ(run.exit_code, 0) << run.error;
        EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + sprite_source(Sprite) + Done);
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}}));
    }
}

// In a folder where no new file can be made, an output that is there and
// could be written is refused with the reason, and keeps its bytes: it is
// never written in place, where a failure would cut it.
TEST(ConversionRun, RefusesAnOutputInAFolderWhereNoNewFileCanBeMade) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    as_unprivileged_user(folder.path(), [&] {
        fs::create_directory(folder / "locked");
        write_file(folder / "locked" / "x.asm", "OLD");
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const ProcessResult run = convert(folder, {"ball.raw", "-o", "locked/x.asm"});
        fs::permissions(folder / "locked", fs::perms::owner_all);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(first_line(run.error), "glyphform: cannot make a new file beside \"locked/x.asm\" to replace it: " +
                                             program_reason(EACCES) + "\n");
        EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}, {"locked/x.asm", "OLD"}}));
    });
}
#endif

TEST(ConversionRun, SendsTheLinesToStandardOutputAndError) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    // The four spellings cover the colon form, lower case, the longer CONS: and a path form. Each
    // must put the lines between the converting line and Done.
    for (const char* device : {"CON:", "con:", "CONS:", "\\dev\\con"}) {
        SCOPED_TRACE(device);
        const ProcessResult run = convert(folder, {"ball.raw", "-o", device});
        // The channel's close sends the stream's buffer on.
        EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + sprite_source(Sprite) + Done);
        EXPECT_EQ(run.exit_code, 0);
    }
    const ProcessResult run = convert(folder, {"ball.raw", "-o", "Err:"});
    EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
    EXPECT_EQ(run.error, sprite_source(Sprite));
    // Checked once after all five runs: none of the device names may have become a file in the
    // folder.
    EXPECT_EQ(files_below(folder.path()), (Files{{"ball.raw", Sprite}}));
}

TEST(ConversionRun, FeedsTheLinesToAPipeCommand) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", Sprite);
    const std::string command = pipe_to_copy_of(COPY_INPUT, folder.path(), "piped.txt");
    const ProcessResult run = convert(folder, {"ball.raw", "-o", command});
    // The command sends its copy to a file, so the console shows nothing between the converting
    // line and Done.
    EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
    EXPECT_EQ(run.exit_code, 0);
    // Closing the channel waited for the command, so its file is complete.
    EXPECT_EQ(read_file(folder / "piped.txt"), sprite_source(Sprite));
}

}  // namespace
