// Dropping root for the checks that need permissions to bind: a forked child
// takes the unprivileged user and reports its verdict in its exit status.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

#include "support/unprivileged.h"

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

// The checks report their failures on the standard output they share with
// the parent; an exception must not escape, or the child would go on to run
// the rest of the suite.
ChildVerdict run_checks(const std::function<void()>& checks) {
    if (!drop_privileges()) return StayedPrivileged;
    const int failures_before = failures_so_far();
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
    flush_output();  // or the child writes what is buffered a second time
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork";
    if (child == 0) {
        const ChildVerdict verdict = run_checks(checks);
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
