#include "runtime/text.h"

#include <cstring>
#include <utility>

#include "runtime/platform.h"

// The one-piece text that most callers make, without the pieces' loop.
Text::Text(std::string_view bytes) {
    if (bytes.empty()) return;
    bytes_ = static_cast<char*>(platform.allocate(bytes.size() + 1));
    if (bytes_ == nullptr) return;
    std::memcpy(bytes_, bytes.data(), bytes.size());
    bytes_[bytes.size()] = '\0';
    length_ = bytes.size();
}

Text::Text(std::string_view first, std::string_view second, std::string_view third) {
    const std::size_t length = first.size() + second.size() + third.size();
    if (length == 0) return;
    bytes_ = static_cast<char*>(platform.allocate(length + 1));
    if (bytes_ == nullptr) return;
    char* end = bytes_;
    for (std::string_view piece : {first, second, third}) {
        if (!piece.empty()) std::memcpy(end, piece.data(), piece.size());
        end += piece.size();
    }
    *end = '\0';
    length_ = length;
}

Text::Text(Text&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), length_(std::exchange(other.length_, 0)) {}

Text& Text::operator=(Text&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(length_, other.length_);
    return *this;
}

Text::~Text() {
    if (bytes_ != nullptr) platform.release(bytes_);
}
