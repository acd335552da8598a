// Dropping root for the checks that need permissions to bind: a forked child
// takes the unprivileged user and reports its verdict in its exit status.
// That user may not reach the build folder (a checkout in a folder only its
// owner can enter), so the child starts the suite's programs from copies in
// a folder of their own.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "support/child_process.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// The user and group "nobody" on most systems; any id that owns nothing
// here serves.
constexpr uid_t UnprivilegedUser = 65534;
constexpr gid_t UnprivilegedGroup = 65534;

enum ChildVerdict { ChecksPassed = 0, ChecksFailed = 1, StayedPrivileged = 2 };

// Failures the current test has reported so far, in this process.
int failures_so_far() {
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int part = 0; part < result->total_part_count(); ++part) {
        if (result->GetTestPartResult(part).failed()) ++failures;
    }
    return failures;
}

// Copies the programs the checks may start into `folder`, readable and
// executable by every user, and has run_program start the copies in this
// process. Says what failed.
bool copy_programs(const fs::path& folder) {
    constexpr fs::perms everyone_runs = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec;
    std::error_code failed;
    fs::permissions(folder, everyone_runs, failed);
    for (const fs::path program : {GLYPHFORM_PROGRAM, REASON_TEXT, RUNTIME_PROBE, COPY_INPUT, INHERITED_FILES}) {
        if (failed) break;
        const fs::path copy = folder / program.filename();
        if (fs::copy_file(program, copy, failed)) fs::permissions(copy, everyone_runs, failed);
        start_from_copy(program, copy);
    }
    if (failed) ADD_FAILURE() << "copying the programs for user 65534 into " << folder << ": " << failed.message();
    return !failed;
}

// Groups before the user, since only root may change them; afterwards root
// must be out of reach. Says on standard error what went wrong.
bool drop_privileges() {
    const gid_t groups[] = {UnprivilegedGroup};
    if (setgroups(1, groups) != 0 || setgid(UnprivilegedGroup) != 0 || setuid(UnprivilegedUser) != 0) {
        std::perror("dropping to user and group 65534");
        return false;
    }
    if (setuid(0) == 0) {
        std::fputs("root is still in reach after dropping to user 65534\n", stderr);
        return false;
    }
    return true;
}

// Says what is wrong when the user cannot make files in `directory`, as when
// a folder above it is closed to other users.
void check_reach(const fs::path& directory) {
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        ADD_FAILURE() << "user 65534 cannot make files in " << directory << ": " << std::strerror(errno)
                      << " (is a folder above it, TMPDIR perhaps, closed to other users?)";
    }
}

// The checks report their failures on the standard output they share with
// the parent; an exception must not escape, or the child would go on to run
// the rest of the suite.
ChildVerdict run_checks(const fs::path& directory, const fs::path& programs,
                        const std::function<void()>& checks) {
    const int failures_before = failures_so_far();
    if (!copy_programs(programs)) return ChecksFailed;
    if (!drop_privileges()) return StayedPrivileged;
    check_reach(directory);
    try {
        checks();
    } catch (const std::exception& thrown) {
        ADD_FAILURE() << "exception as user 65534: " << thrown.what();
    } catch (...) {
        ADD_FAILURE() << "exception as user 65534";
    }
    return failures_so_far() == failures_before ? ChecksPassed : ChecksFailed;
}

void flush_output() {
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

void as_unprivileged_user(const std::filesystem::path& directory,
                          const std::function<void()>& checks) {
    if (geteuid() != 0) {
        checks();
        return;
    }
    ASSERT_EQ(chown(directory.c_str(), UnprivilegedUser, UnprivilegedGroup), 0) << directory;
    const ScratchDirectory programs;  // filled by the child, removed here
    flush_output();  // or the child writes what is buffered a second time
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork";
    if (child == 0) {
        const ChildVerdict verdict = run_checks(directory, programs.path(), checks);
        flush_output();
        _exit(verdict);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the checks as user 65534 died of signal " << WTERMSIG(status);
    switch (WEXITSTATUS(status)) {
        case ChecksPassed: break;
        case ChecksFailed: ADD_FAILURE() << "checks as user 65534 failed, as reported above"; break;
        case StayedPrivileged: ADD_FAILURE() << "could not drop to user and group 65534"; break;
        default: ADD_FAILURE() << "the checks as user 65534 ended with status " << WEXITSTATUS(status);
    }
}
