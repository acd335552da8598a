// Files and folders for the tests: whole files read and written as bytes,
// the folders every test works in, and what a folder holds after a run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

// Reads a whole file as bytes; empty if it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Gives a file the hidden attribute; on POSIX its leading dot already hides it.
void hide_file(const std::filesystem::path& path);

// Every file below a folder, by its UTF-8 path relative to the folder
// (with forward slashes), with its bytes.
using Files = std::map<std::string, std::string>;
Files files_below(const std::filesystem::path& folder);

// A fresh, empty directory removed again at the end of the scope.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
