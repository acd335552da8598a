// Runtime errors: the last recorded code, the trap slot, and raising an error
// with and without a trap. Raising ends the process, so those cases run in a
// child program.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "support/child_process.h"
#include "support/platform_override.h"

namespace {

#ifdef _WIN32
constexpr const char* LineEnd = "\r\n";
#else
constexpr const char* LineEnd = "\n";
#endif

void first_trap() {}
void second_trap() {}

TEST(ErrorTrap, SettingReturnsThePreviousTrap) {
    EXPECT_EQ(set_error_trap(first_trap), nullptr);
    EXPECT_EQ(set_error_trap(second_trap), first_trap);
    EXPECT_EQ(set_error_trap(nullptr), second_trap);
    EXPECT_EQ(set_error_trap(nullptr), nullptr);
}

TEST(LastError, SetReturnsAndRecordsTheCode) {
    EXPECT_EQ(set_last_error(FileIoError), FileIoError);
    EXPECT_EQ(last_error(), FileIoError);
    EXPECT_EQ(set_last_error(NoError), NoError);
    EXPECT_EQ(last_error(), NoError);
}

struct ReportCase {
    int code;
    std::string tail;  // what follows the code on the report line
};

TEST(RaiseError, WithoutATrapPrintsTheReportAndExitsWithTheCode) {
    const ReportCase cases[] = {
        {2, " (file not found)"},
        {0, " ()"},
        {12, " (\"quit request\" signal)"},
        {13, ""},
        {-1, ""},
    };
    for (const ReportCase& c : cases) {
        const ProcessResult child = run_program(RUNTIME_PROBE, {"raise", std::to_string(c.code)});
        SCOPED_TRACE("code " + std::to_string(c.code));
        EXPECT_EQ(child.exit_code, reported_exit_status(c.code));
        EXPECT_EQ(child.output, "before\n" + std::string(LineEnd) + "Aborting program due to runtime error " +
                                    std::to_string(c.code) + c.tail + LineEnd);
        EXPECT_EQ(child.error, "");
    }
}

TEST(RaiseError, WithATrapRecordsTheCodeAndPrintsNoReport) {
    const ProcessResult child = run_program(RUNTIME_PROBE, {"trap", "3"});
    EXPECT_EQ(child.output, "before\ntrap: last_error 3\n");
    EXPECT_EQ(child.exit_code, 7);
}

TEST(EndRun, RunsTheExitHooksThatCloseOpenChannels) {
    ScratchDirectory scratch;
    const ProcessResult child = run_program(RUNTIME_PROBE, {"exit-open", (scratch / "out.txt").string(), "kept"});
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(read_file(scratch / "out.txt"), "kept" + std::string(LineEnd));
}

void returning_trap() {}
void returning_exit(int) {}

TEST(RaiseErrorDeathTest, ATrapThatComesBackAbortsTheProcess) {
    set_error_trap(returning_trap);
    EXPECT_DEATH(raise_error(FileIoError), "");
    set_error_trap(nullptr);
}

TEST(EndRunDeathTest, AnExitThatComesBackAbortsTheProcess) {
    PlatformOverride stand_in(&Platform::exit_process, returning_exit);
    EXPECT_DEATH(end_run(0), "");
}

}  // namespace
