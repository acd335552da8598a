/*
 * Holds the parts of running a child that need no system calls: a process-wide table of program
 * copies, the reporting of failed starts, and texts for traces and PIPE outputs.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

std::map<fs::path, fs::path>& program_copies() {
    static std::map<fs::path, fs::path> copies;
    return copies;
}

}  // namespace

void report_start_failure(const fs::path& program, const ProcessResult& result) {
    if (!result.start_failure.empty()) ADD_FAILURE() << "could not start " << program << ": " << result.start_failure;
}

void start_from_copy(const fs::path& program, const fs::path& copy) { program_copies()[program] = copy; }

fs::path program_to_start(const fs::path& program) {
    // Looked up once, by the path as spelled: with a to b and b to c registered, a gives b.
    const auto copy = program_copies().find(program);
    return copy == program_copies().end() ? program : copy->second;
}

std::string typed(const std::vector<std::string>& arguments) {
    std::string line;
    // Words "a b" and "" give [a b][], so blanks and empty words stay visible.
    for (const std::string& word : arguments) line += "[" + word + "]";
    return line;
}

std::string pipe_to_copy_of(const fs::path& program, const fs::path& folder, const std::string& arguments) {
    const fs::path copy = program.filename();
    // Throws if `folder` already holds a file of that name.
    fs::copy_file(program, folder / copy);
#ifdef _WIN32
    return "PIPE:.\\" + copy.string() + " " + arguments;
#else
    return "PIPE:" + shell_start("./" + copy.string()) + " " + arguments;
#endif
}
