/*
 * Both constructors allocate the exact number of units, with no terminating zero, and set
 * converted_ last, so that each early return leaves it false.
 */
#include "runtime/wide_text.h"

#include <algorithm>

#include "runtime/platform.h"

WideText::WideText(std::string_view bytes) {
    if (bytes.empty()) {
        converted_ = true;
        return;
    }
    // Without a buffer this call only measures; the second one fills the storage.
    const std::size_t needed = platform.to_wide(bytes.data(), bytes.size(), nullptr, 0);
    if (needed == 0) return;
    units_ = static_cast<char16_t*>(platform.allocate(needed * sizeof(char16_t)));
    if (units_ == nullptr) return;
    count_ = platform.to_wide(bytes.data(), bytes.size(), units_, needed);
    // A second count that differs from the measured one counts as a failed conversion.
    converted_ = count_ == needed;
}

WideText::WideText(std::u16string_view first, std::u16string_view second) {
    const std::size_t count = first.size() + second.size();
    if (count == 0) {
        converted_ = true;
        return;
    }
    units_ = static_cast<char16_t*>(platform.allocate(count * sizeof(char16_t)));
    if (units_ == nullptr) return;
    std::copy(first.begin(), first.end(), units_);
    std::copy(second.begin(), second.end(), units_ + first.size());
    count_ = count;
    converted_ = true;
}

WideText::~WideText() { platform.release(units_); }
