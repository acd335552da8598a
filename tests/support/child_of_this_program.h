// For the test programs that run a piece of themselves as a child process:
// the program is started again with --child and the words that say what
// the child does, and its main hands such a start to the child's own code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"

// The words after --child; the child never returns.
using ChildMain = void (*)(const std::vector<std::string>& words);

// Runs this test program in `directory` as a child given `words`. Its path
// is the one the build wrote (THIS_TEST_PROGRAM): argv[0] on Windows comes
// through the code page, which may not carry the folder's name.
inline ProcessResult run_as_child(const std::vector<std::string>& words, const std::filesystem::path& directory) {
    std::vector<std::string> arguments = {"--child"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return run_program(THIS_TEST_PROGRAM, arguments, directory);
}

// The main of such a program: the child's code when started with --child,
// the tests otherwise.
inline int main_with_child(int argc, char** argv, ChildMain child) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) {
        child(std::vector<std::string>(argv + 2, argv + argc));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
