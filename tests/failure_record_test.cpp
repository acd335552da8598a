// The line that says why a run failed: each act's wording with what it
// failed on and its number put in, and the platform's reason after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <utility>
#include <string>

#include "runtime/failure_record.h"
#include "support/platform_override.h"
#include "support/reason_lines.h"

#ifdef _WIN32
#include <windows.h>  // after the program's headers, whose names its byte would shadow
#endif

namespace {

struct LineCase {
    FailedAct act;
    FailedOn on;
    const char* name;
    Reason reason;
    std::int32_t number;
    std::string line;  // with a reason, the platform's text for it follows ": "
};

TEST(FailureLine, PutsTheSubjectTheNumberAndTheReasonIntoEachWording) {
    const Reason no_such_file{ReasonSource::CLibrary, ENOENT};
    const LineCase cases[] = {
        {FailedAct::None, FailedOn::File, "a", no_such_file, 0, ""},
        {FailedAct::EmptyName, FailedOn::File, "", {}, 0, "cannot open a file without a name"},
        {FailedAct::NoSuchChannel, FailedOn::File, "a", {}, 256, "there is no channel 256"},
        {FailedAct::ChannelInUse, FailedOn::File, "a", {}, 2, "channel 2 is open already"},
        {FailedAct::ChannelNotOpen, FailedOn::File, "", {}, -1, "channel -1 is not open"},
        {FailedAct::DeviceToRead, FailedOn::File, "CON:", {}, 0, "\"CON:\" names a device, which only an output may"},
        {FailedAct::ReadIntoNothing, FailedOn::File, "in.raw", {}, 0, "cannot read no bytes from \"in.raw\""},
        {FailedAct::UnknownMode, FailedOn::File, "gen/a.asm", {}, 4, "cannot open \"gen/a.asm\" in mode 4"},
        {FailedAct::Create, FailedOn::File, "gen/a.asm", no_such_file, 0,
         std::string("cannot create \"gen/a.asm\": ") + platform_text(no_such_file)},
        {FailedAct::Write, FailedOn::StandardOutput, "CON:", {}, 0, "cannot write the lines to standard output"},
        {FailedAct::GoesToAChannelsFile, FailedOn::StandardError, "ERR:", {}, 1,
         "standard error goes to the file of channel 1; nothing is written there"},
        {FailedAct::CommandStatus, FailedOn::Command, "exit 3", {}, 3, "the command \"exit 3\" ended with status 3"},
        {FailedAct::WildcardName, FailedOn::File, "*.asm", {}, 0,
         "the output name \"*.asm\" holds a wildcard, * or ?, which no output name may"},
        // Control bytes are written as escapes, so the line stays one line.
        {FailedAct::Open, FailedOn::File, "a\nb\x7f", {}, 0, "cannot open \"a\\nb\\x7f\""},
        // A double quote or a backslash in the name gets a backslash before
        // it, so the quotes around it are the only bare ones.
        {FailedAct::Open, FailedOn::File, "a\"b\\c\x01", {}, 0, "cannot open \"a\\\"b\\\\c\\x01\""},
        {FailedAct::OpenToWrite, FailedOn::File, "x.asm", {}, 0, "cannot open \"x.asm\" to write it"},
        {FailedAct::LinkToNowhere, FailedOn::File, "x.asm", {}, 0, "\"x.asm\" is a symbolic link that leads nowhere"},
        {FailedAct::NotAPlainFile, FailedOn::File, "in.raw", {}, 0, "\"in.raw\" is not a plain file any more"},
        {FailedAct::Unidentified, FailedOn::File, "x.asm", {}, 0, "cannot tell which file \"x.asm\" is"},
        {FailedAct::IsOpenOnAChannel, FailedOn::File, "in.raw", {}, 200,
         "\"in.raw\" is the file of channel 200; it cannot be the output too"},
        {FailedAct::IsStandardOutput, FailedOn::File, "log", {}, 0,
         "\"log\" is where standard output goes; it cannot be the output too"},
        {FailedAct::IsStandardError, FailedOn::File, "log", {}, 0,
         "\"log\" is where standard error goes; it cannot be the output too"},
        {FailedAct::IsStandardOutputsFile, FailedOn::File, "in.raw", {}, 0,
         "\"in.raw\" is where standard output goes; it cannot be the input too"},
        {FailedAct::CreateBeside, FailedOn::File, "x.asm", {}, 0, "cannot make a new file beside \"x.asm\" to replace it"},
        {FailedAct::TakeRights, FailedOn::File, "x.asm", {}, 0,
         "cannot give the new file for \"x.asm\" the old one's permissions"},
        {FailedAct::Replace, FailedOn::File, "x.asm", {}, 0, "cannot put the new file in the place of \"x.asm\""},
        {FailedAct::StartCommand, FailedOn::Command, "cat", {}, 0, "cannot start the command \"cat\""},
        {FailedAct::NoCommand, FailedOn::File, "PIPE: ", {}, 0, "\"PIPE: \" names no command"},
        {FailedAct::Read, FailedOn::File, "in.raw", {}, 0, "cannot read \"in.raw\""},
        {FailedAct::Close, FailedOn::File, "x.asm", {}, 0, "cannot close \"x.asm\""},
        {FailedAct::CommandSignalled, FailedOn::Command, "cat", {}, 0, "the command \"cat\" was ended by a signal"},
        {FailedAct::CommandLost, FailedOn::Command, "cat", {}, 0, "cannot tell how the command \"cat\" ended"},
    };
    std::set<FailedAct> covered;
    for (const LineCase& c : cases) {
        record_failure(c.act, c.on, c.name, c.reason, c.number);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(describe_failure(last_failure()).view(), c.line);
        covered.insert(c.act);
    }
    // Every act has a row, and a wording: a new one cannot go unworded.
    for (int act = 0; act < static_cast<int>(FailedAct::Count); ++act) {
        SCOPED_TRACE(act);
        EXPECT_EQ(covered.count(static_cast<FailedAct>(act)), 1u);
        record_failure(static_cast<FailedAct>(act), FailedOn::File, "x", {}, 0);
        EXPECT_EQ(describe_failure(last_failure()).empty(), act == static_cast<int>(FailedAct::None));
    }
}

std::string_view first_is_the_input(std::int32_t channel) { return channel == 1 ? "the input file" : ""; }

// A caller names the files of its channels; one it gives no name keeps its
// number.
TEST(FailureLine, NamesAChannelsFileAsTheCallerDoes) {
    record_failure(FailedAct::IsOpenOnAChannel, FailedOn::File, "in.raw", {}, 1);
    EXPECT_EQ(describe_failure(last_failure(), first_is_the_input).view(),
              "\"in.raw\" is the input file; it cannot be the output too");
    record_failure(FailedAct::GoesToAChannelsFile, FailedOn::StandardOutput, "CON:", {}, 2);
    EXPECT_EQ(describe_failure(last_failure(), first_is_the_input).view(),
              "standard output goes to the file of channel 2; nothing is written there");
}

std::size_t no_text(Reason, char*, std::size_t) { return 0; }

// A code the platform has no text for is shown as its number.
TEST(FailureLine, ShowsAReasonWithoutTextAsItsNumber) {
    PlatformOverride describe(&Platform::describe_reason, no_text);
    record_failure(FailedAct::Read, FailedOn::File, "in.raw", {ReasonSource::System, 1117});
    EXPECT_EQ(describe_failure(last_failure()).view(), "cannot read \"in.raw\": error 1117");
    record_failure(FailedAct::CommandSignalled, FailedOn::Command, "cat", {ReasonSource::Signal, 9});
    EXPECT_EQ(describe_failure(last_failure()).view(), "the command \"cat\" was ended by a signal: signal 9");
}

#ifdef _WIN32

// On Windows one line speaks one language: an errno value that the
// program gives of its own reads as the system's message for its code,
// in the system's language, never as the C library's English.
TEST(FailureLine, GivesEveryReasonOnWindowsInTheSystemsWords) {
    const std::pair<int, DWORD> codes[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {EEXIST, ERROR_FILE_EXISTS}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {ENOSPC, ERROR_DISK_FULL},
    };
    for (const auto& [error, code] : codes) {
        SCOPED_TRACE(error);
        record_failure(FailedAct::Open, FailedOn::File, "in.raw", {ReasonSource::CLibrary, error});
        EXPECT_EQ(describe_failure(last_failure()).view(), "cannot open \"in.raw\": " + system_text(code));
    }
}
#endif

}  // namespace
