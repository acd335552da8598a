// The harness that starts the whole program: a child that never gets as far
// as its program says why, and the runs as another user start the suite's
// programs wherever the build folder lies.
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/program_texts.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

struct StartFailureCase {
    const char* what;
    fs::path program;
    fs::path directory;
    std::string reason;  // in the start failure and in the test's failure
};

TEST(ChildProcess, SaysWhyAChildNeverStarted) {
    ScratchDirectory folder;
    write_file(folder / "not-executable", "#!/bin/sh\nexit 0\n");
    const StartFailureCase cases[] = {
        {"no such program", folder / "missing", {}, "executing " + (folder / "missing").string() +
                                                          ": No such file or directory"},
        {"a file without execute bits", folder / "not-executable", {},
         "executing " + (folder / "not-executable").string() + ": Permission denied"},
        {"no such directory", GLYPHFORM_PROGRAM, folder / "gone",
         "changing to " + (folder / "gone").string() + ": No such file or directory"},
    };
    for (const StartFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessResult run;
        EXPECT_NONFATAL_FAILURE(run = run_program(c.program, {}, c.directory), c.reason);
        EXPECT_EQ(run.start_failure, c.reason);
        EXPECT_EQ(run.exit_code, -1);
        EXPECT_EQ(run.output, "");
    }
}

TEST(ChildProcess, AStartedChildHasNoStartFailure) {
    const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"-h"});
    EXPECT_EQ(run.start_failure, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, Banner + Usage);
}

// As user 65534, who may be barred from the build folder (a checkout in a
// folder only its owner can enter), every program of the suite starts.
TEST(ChildProcess, AnotherUserStartsTheSuitesPrograms) {
    ScratchDirectory folder;
    as_unprivileged_user(folder.path(), [&] {
        for (const fs::path program : {GLYPHFORM_PROGRAM, REASON_TEXT, RUNTIME_PROBE, COPY_INPUT}) {
            SCOPED_TRACE(program);
            EXPECT_EQ(access(program_to_start(program).c_str(), X_OK), 0);
        }
        const ProcessResult run = run_program(GLYPHFORM_PROGRAM, {"-h"}, folder.path());
        EXPECT_EQ(run.output, Banner + Usage);
        EXPECT_EQ(run.exit_code, 0);
    });
}

}  // namespace
