/*
 * Reads and writes whole files as raw bytes, lists a folder tree with its contents, and gives a
 * test a temporary directory that lasts as long as its object. Binary mode keeps Windows from
 * translating line ends, so byte comparisons hold there.
 */
#include "support/files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty: run_wide_command_line gets an empty output this way
// when the child's stream was closed and no capture file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void hide_file([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    const std::wstring name = path.wstring();
    SetFileAttributesW(name.c_str(), GetFileAttributesW(name.c_str()) | FILE_ATTRIBUTE_HIDDEN);
#endif
}

Files files_below(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are UTF-8 with forward slashes on each platform, such as "sub/a.txt"; the
            // char8_t text is copied into a plain string.
            const std::u8string name = fs::relative(entry.path(), folder).generic_u8string();
            files[std::string(name.begin(), name.end())] = read_file(entry.path());
        }
    }
    return files;
}

ScratchDirectory::ScratchDirectory() {
    // Shared by all instances and atomic, so directories made in one process get different names
    // even if the random seed repeats.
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
