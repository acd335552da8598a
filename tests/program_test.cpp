// The whole program, run as a child process: the banner, the usage decision
// and the way each run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/program_texts.h"

namespace {

struct Decision {
    std::vector<std::string> arguments;
    const std::string& after_banner;
    int exit_code;
};

// Neither -h nor -o names a file in the folder these run in.
TEST(UsageDecision, ShowsUsageExactlyForTheUsageCommandLines) {
    const Decision decisions[] = {
        {{}, Usage, 0},
        {{"-h"}, Usage, 0},
        {{"-o"}, Usage, 0},
        {{"-o", "x"}, Usage, 0},
        {{"-o", "-h"}, Usage, 0},
        {{"-o", "x", ""}, Usage, 0},
        {{"-h "}, BadFilename, 1},  // the whole string is "-h " in quotes, not -h
        {{"-h", "x"}, BadFilename, 1},
        {{"-o", "x", "y"}, BadFilename, 1},
        {{"-o", "x", "-o"}, BadFilename, 1},
        {{"-H"}, BadFilename, 1},
        {{"-O", "x"}, BadFilename, 1},
        {{""}, BadFilename, 1},
        {{"", "-o", "out"}, BadFilename, 1},
    };
    ScratchDirectory folder;
    for (const Decision& d : decisions) {
        SCOPED_TRACE("arguments " + typed(d.arguments));
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, d.arguments, folder.path());
        EXPECT_EQ(run.output, Banner + d.after_banner);
        EXPECT_EQ(run.exit_code, d.exit_code);
        // The usage text writes nothing to standard error; "Bad filename!"
        // names the file it looked for there.
        const std::string looked_for = d.arguments.empty() ? "" : d.arguments.front();
        EXPECT_EQ(run.error, d.exit_code == 0 ? "" : "glyphform: no file \"" + looked_for + "\" to convert\n");
    }
}

TEST(UsageDecision, DashHAloneIsUsageEvenWhenAFileHasThatName) {
    ScratchDirectory folder;
    write_file(folder / "-h", "sprite");
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"-h"}, folder.path());
    EXPECT_EQ(run.output, Banner + Usage);
    EXPECT_EQ(run.exit_code, 0);
}

#ifndef _WIN32
struct RefusedVector {
    std::vector<std::string> arguments;
    std::string error;  // the one line on standard error
};

const std::string RefusalEnd = "\": it holds a double quote or a carriage return\n";

// A word that holds a double quote or a carriage return cannot reach the
// program as it was given: the run ends before anything is written or opened.
// The folder holds ball.raw, and the files x and ab that such words would
// otherwise name.
TEST(ArgumentsOfARun, RefusesAWordThatNoCommandLineCarries) {
    const RefusedVector vectors[] = {
        {{"ball.raw", "-o", "a\"b"}, "glyphform: cannot take argument 3, \"a\\\"b" + RefusalEnd},
        {{"x\r.raw", "-o", "y.asm"}, "glyphform: cannot take argument 1, \"x\\r.raw" + RefusalEnd},
        {{"-h", "\"\n\""}, "glyphform: cannot take argument 2, \"\\\"\\n\\\"" + RefusalEnd},
    };
    for (const RefusedVector& v : vectors) {
        SCOPED_TRACE(v.error);
        ScratchDirectory folder;
        write_file(folder / "ball.raw", "\x3c\x7e\xff");
        write_file(folder / "x", "\x01");
        write_file(folder / "ab", "keep");
        const auto before = files_below(folder.path());
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, v.arguments, folder.path());
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.error, v.error);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(files_below(folder.path()), before);
    }
}

// The program's own path may hold any byte; it never spills into the
// arguments, which reach the program unchanged.
TEST(ArgumentsOfARun, TheProgramPathMayHoldAnyByte) {
    for (const char* folder_name : {"q\"dir", "my \"tools\"", "a\rb", "\" -h \"", "tab\tand blank "}) {
        SCOPED_TRACE(folder_name);
        ScratchDirectory folder;
        std::filesystem::create_directory(folder / folder_name);
        std::filesystem::create_symlink(std::filesystem::absolute(GLYPHFORM_PROGRAM),
                                        folder / folder_name / "glyphform");
        write_file(folder / "my ball.raw", "\x3c\x7e\xff");
        const ProcessResult run =
            run_program(folder / folder_name / "glyphform", {"my ball.raw", "-o", "out.asm"}, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line("my ball.raw") + Done);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(read_file(folder / "out.asm"), sprite_source("\x3c\x7e\xff"));
    }
}
#endif

// The program reads three arguments: a later word changes nothing, whatever
// it holds, on either build.
TEST(ArgumentsOfARun, AWordAfterTheThirdIsNeverRead) {
    const std::vector<std::string> vectors[] = {
        {"ball.raw", "-o", "out.asm", "extra\"q"},
        {"ball.raw", "-o", "out.asm", "\"", "a\rb"},
        {"ball.raw", "", "", "\"-h"},
    };
    for (const std::vector<std::string>& arguments : vectors) {
        SCOPED_TRACE(arguments.back());
        ScratchDirectory folder;
        write_file(folder / "ball.raw", "\x3c\x7e\xff");
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, arguments, folder.path());
        EXPECT_EQ(run.output, Banner + converting_line("ball.raw") + Done);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.exit_code, 0);
        const std::string output = arguments[2].empty() ? "ball.raw.out" : "out.asm";
        EXPECT_EQ(read_file(folder / output), sprite_source("\x3c\x7e\xff"));
    }
}

// A quoted stretch that closes inside a word, as a batch file's
// "%OUT%"\ball.asm gives it, would leave the word's rest to a later
// argument and name a file the user never named: the run refuses before
// anything is opened or written. The same words given to the POSIX build
// hold a double quote, which no command line there can carry: refused too.
TEST(ArgumentsOfARun, RefusesAQuoteThatClosesInsideAWord) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", "\x3c\x7e\xff");
    const Files before = files_below(folder.path());
#ifdef _WIN32
    // A refusal at the start goes out through the C library's standard
    // error, in text mode, as the code page's refusal does.
    const std::string refusal =
        "glyphform: cannot take argument 3, \"\\\"gen\\\"\\\\ball.asm\": its quote closes inside a word\r\n";
    const ProcessResult typed =
        run_wide_command_line(GLYPHFORM_PROGRAM, L"glyphform ball.raw -o \"gen\"\\ball.asm", folder.path());
    EXPECT_EQ(typed.exit_code, 1);
    EXPECT_EQ(typed.output, "");
    EXPECT_EQ(typed.error, refusal);
    EXPECT_EQ(files_below(folder.path()), before);
    // From a batch file, run by cmd, which leaves the quotes as written.
    const std::filesystem::path program = std::filesystem::path(GLYPHFORM_PROGRAM).filename();
    std::filesystem::copy_file(GLYPHFORM_PROGRAM, folder / program);
    write_file(folder / "make.bat", "@set OUT=gen\r\n@" + program.string() + " ball.raw -o \"%OUT%\"\\ball.asm\r\n");
    const ProcessResult batch =
        run_raw_command_line("C:\\windows\\system32\\cmd.exe", "cmd /c make.bat", folder.path());
    std::filesystem::remove(folder / program);
    std::filesystem::remove(folder / "make.bat");
    EXPECT_EQ(batch.error, refusal);
    EXPECT_EQ(files_below(folder.path()), before);
#else
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"ball.raw", "-o", "\"gen\"\\ball.asm"}, folder.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error,
              "glyphform: cannot take argument 3, \"\\\"gen\\\"\\\\ball.asm\": it holds a double quote or a carriage return\n");
    EXPECT_EQ(files_below(folder.path()), before);
#endif
}

#ifdef _WIN32
struct RawDecision {
    const char* command_line;
    const std::string& after_banner;
    int exit_code;
};

// Windows hands the program its command line as typed, byte for byte.
TEST(UsageDecision, FollowsTheRawWindowsCommandLine) {
    const RawDecision decisions[] = {
        {"glyphform", Usage, 0},
        {"glyphform ", Usage, 0},
        {"glyphform -h", Usage, 0},
        {"\"C:\\My Tools\\glyphform.exe\" -h", Usage, 0},
        {"glyphform\t-h", Usage, 0},  // no blank: the whole string is empty
        {"glyphform -o\tx", Usage, 0},
        {"glyphform -h ", BadFilename, 1},
        {"glyphform  -h", BadFilename, 1},
        {"glyphform -h\r", BadFilename, 1},
        {"glyphform  ", BadFilename, 1},
        {"glyphform -o x\ty", BadFilename, 1},
        {"\"glyphform -h", Usage, 0},  // unclosed quote: empty whole string, no argument 1
        {"glyphform -o\rx y", Usage, 0},  // the carriage return ends the arguments
    };
    ScratchDirectory folder;
    for (const RawDecision& d : decisions) {
        SCOPED_TRACE(std::string("command line [") + d.command_line + "]");
        const ProcessResult run = run_raw_command_line(GLYPHFORM_PROGRAM, d.command_line, folder.path());
        EXPECT_EQ(run.output, Banner + d.after_banner);
        EXPECT_EQ(run.exit_code, d.exit_code);
    }
}
#endif

}  // namespace
