// Paths from and to the UTF-8 texts the tests hold. On Windows a path is
// UTF-16 and its plain string form goes through the test's own code page,
// which cannot carry a name in every script; these go through UTF-8 alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
