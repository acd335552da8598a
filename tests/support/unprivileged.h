// Checks that need a user whom permissions bind. The suite may run as root,
// who reads and writes every file and lists every directory whatever their
// permission bits; such checks then run as another user.
#pragma once

#include <filesystem>
#include <functional>

// Runs `checks`, gtest assertions and all, as a user whom permissions bind,
// and counts their failures in the current test. On POSIX, when this process
// runs as root, they run in a forked child that drops to user and group 65534
// after `directory` has been given to that user, so that the child can make
// and change files there. run_program starts the suite's own programs
// (GLYPHFORM_PROGRAM, REASON_TEXT, RUNTIME_PROBE, COPY_INPUT, INHERITED_FILES)
// from copies that user can reach, wherever the build folder lies; every other file the checks use
// must be reachable by that user. Otherwise they run in place, and so they do on Windows, whose
// read-only attribute binds administrators too (wine run by root is the
// exception: there root writes read-only files, so only the native runs
// prove it).
void as_unprivileged_user(const std::filesystem::path& directory,
                          const std::function<void()>& checks);
