// The test support on Windows: a child that cannot be started shows as that,
// with the system's reason, instead of as an empty run with exit code -1.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/utf8_paths.h"

namespace {

ProcessResult missing_run;
std::filesystem::path missing_program;

void run_missing_program() { missing_run = run_program(missing_program, {"ball.raw"}); }

TEST(ChildStart, AChildThatCannotStartFailsTheTestWithTheReason) {
    ScratchDirectory folder;
    missing_program = folder / utf8_path("спрайт тест") / "missing.exe";
    EXPECT_NONFATAL_FAILURE(run_missing_program(), ": CreateProcessW of ");
    EXPECT_NE(missing_run.start_failure.find(utf8_text(missing_program)), std::string::npos)
        << missing_run.start_failure;
    EXPECT_NE(missing_run.start_failure.find("error 3, "), std::string::npos) << missing_run.start_failure;
    EXPECT_EQ(missing_run.exit_code, -1);
}

TEST(ChildStart, AChildThatStartsLeavesNoStartFailure) {
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"-h"});
    EXPECT_EQ(run.start_failure, "");
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
