// The line that says why a run failed: each act's wording with what it
// failed on and its number put in, and the platform's reason after it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/failure_record.h"
#include "support/platform_override.h"

namespace {

struct LineCase {
    FailedAct act;
    FailedOn on;
    const char* name;
    Reason reason;
    std::int32_t number;
    std::string line;  // with a reason of the C library, its text follows ": "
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
         std::string("cannot create \"gen/a.asm\": ") + std::strerror(ENOENT)},
        {FailedAct::Write, FailedOn::StandardOutput, "CON:", {}, 0, "cannot write the lines to standard output"},
        {FailedAct::GoesToTheInput, FailedOn::StandardError, "ERR:", {}, 0,
         "standard error goes to the input file; nothing is written there"},
        {FailedAct::CommandStatus, FailedOn::Command, "exit 3", {}, 3, "the command \"exit 3\" ended with status 3"},
        {FailedAct::WildcardName, FailedOn::File, "*.asm", {}, 0,
         "the output name \"*.asm\" holds a wildcard, * or ?, which no output name may"},
        // Control bytes are written as escapes, so the line stays one line.
        {FailedAct::Open, FailedOn::File, "a\nb\x7f", {}, 0, "cannot open \"a\\x0ab\\x7f\""},
    };
    for (const LineCase& c : cases) {
        record_failure(c.act, c.on, c.name, c.reason, c.number);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(describe_failure(last_failure()).view(), c.line);
    }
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

}  // namespace
