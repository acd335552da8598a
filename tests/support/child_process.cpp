#include "support/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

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
    const auto copy = program_copies().find(program);
    return copy == program_copies().end() ? program : copy->second;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> files_below(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = read_file(entry.path());
        }
    }
    return files;
}

ScratchDirectory::ScratchDirectory() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    std::ostringstream name;
    name << "glyphform-test-" << seed() << '-' << counter++;
    std::error_code failed;
    const fs::path temporary = fs::temp_directory_path(failed);
    if (failed) {
        // The bare error names neither the variable nor the folder.
        const char* variable = std::getenv("TMPDIR");
        throw std::runtime_error("no folder for temporary files: TMPDIR=" + std::string(variable ? variable : "") +
                                 ": " + failed.message());
    }
    path_ = temporary / name.str();
    fs::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Read-only entries made by a test must not keep the directory alive.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}
