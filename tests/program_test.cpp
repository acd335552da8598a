// The whole program, run as a child process: the banner, the usage decision
// and the way each run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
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
        std::string typed;
        for (const std::string& word : d.arguments) typed += "[" + word + "]";
        SCOPED_TRACE("arguments " + typed);
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, d.arguments, folder.path());
        EXPECT_EQ(run.output, Banner + d.after_banner);
        EXPECT_EQ(run.exit_code, d.exit_code);
        EXPECT_EQ(run.error, "");
    }
}

TEST(UsageDecision, DashHAloneIsUsageEvenWhenAFileHasThatName) {
    ScratchDirectory folder;
    write_file(folder / "-h", "sprite");
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"-h"}, folder.path());
    EXPECT_EQ(run.output, Banner + Usage);
    EXPECT_EQ(run.exit_code, 0);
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

#ifdef __linux__
// The command of a PIPE: output sees none of the program's files: its shell
// lists where each of its descriptors leads.
TEST(PipeCommand, InheritsNoFileOfTheProgram) {
    ScratchDirectory folder;
    write_file(folder / "ball.raw", std::string(63, 'x'));
    const ProcessResult run = run_program(
        GLYPHFORM_PROGRAM, {"ball.raw", "-o", "PIPE:cat >/dev/null; ls -l /proc/$$/fd >descriptors"},
        folder.path());
    ASSERT_EQ(run.exit_code, 0) << run.output << run.error;
    const std::string descriptors = read_file(folder / "descriptors");
    EXPECT_NE(descriptors.find("pipe:"), std::string::npos) << descriptors;  // its standard input
    EXPECT_EQ(descriptors.find("ball.raw"), std::string::npos) << descriptors;
}
#endif

}  // namespace
