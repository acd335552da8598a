// Text: an owned byte string with an explicit length, kept zero-terminated
// for the platform calls. Storage comes from the platform table; when none
// can be had a text is empty, never a failure.
#pragma once

#include <cstddef>
#include <string_view>

class Text {
public:
    Text() = default;
    explicit Text(std::string_view bytes);
    Text(std::string_view first, std::string_view second, std::string_view third = {});
    Text(Text&& other) noexcept;
    Text& operator=(Text&& other) noexcept;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text();

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Always valid; one zero byte follows the last byte.
    const char* c_str() const { return bytes_ ? bytes_ : ""; }
    // Writable bytes 0 to size(), the terminating zero included; null if empty.
    char* data() { return bytes_; }
    std::string_view view() const { return {c_str(), length_}; }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    char* bytes_ = nullptr;
    std::size_t length_ = 0;
};
