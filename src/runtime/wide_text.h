// Bytes in the active code page read as UTF-16, in storage from the platform
// table: for a console window, which shows characters whatever its own code
// page, and for the check that an argument came through the code page whole.
#pragma once

#include <cstddef>
#include <string_view>

class WideText {
public:
    explicit WideText(std::string_view bytes);
    // The two stretches of units, one after the other.
    WideText(std::u16string_view first, std::u16string_view second);
    ~WideText();
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    // False when the bytes do not convert or there is no storage for them;
    // no bytes convert to no units.
    bool converted() const { return converted_; }
    std::u16string_view units() const { return {units_, count_}; }

private:
    char16_t* units_ = nullptr;
    std::size_t count_ = 0;
    bool converted_ = false;
};
