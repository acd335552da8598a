#include "runtime/text.h"

#include <cstring>

#include "runtime/platform.h"

Text::Text(std::string_view bytes) {
    // The usual short text goes in at once.
    if (bytes.size() <= InlineCapacity) {
        if (!bytes.empty()) std::memcpy(inline_, bytes.data(), bytes.size());
        inline_[bytes.size()] = '\0';
        length_ = bytes.size();
        return;
    }
    inline_[0] = '\0';
    append(bytes);
}

Text::Text(std::string_view first, std::string_view second, std::string_view third) {
    inline_[0] = '\0';
    if (!reserve(first.size() + second.size() + third.size())) return;
    append(first).append(second).append(third);
}

Text::Text(Text&& other) noexcept { take(other); }

Text& Text::operator=(Text&& other) noexcept {
    if (this != &other) {
        release_stored();
        take(other);
    }
    return *this;
}

Text::~Text() { release_stored(); }

void Text::release_stored() {
    if (stored_ != nullptr) platform.release(stored_);
}

// Takes over the other text's bytes and leaves it empty.
void Text::take(Text& other) {
    stored_ = other.stored_;
    length_ = other.length_;
    stored_capacity_ = other.stored_capacity_;
    lost_ = other.lost_;
    if (stored_ == nullptr) std::memcpy(inline_, other.inline_, length_ + 1);
    other.stored_ = nullptr;
    other.length_ = 0;
    other.lost_ = false;
    other.inline_[0] = '\0';
}

void Text::lose() {
    release_stored();
    stored_ = nullptr;
    length_ = 0;
    inline_[0] = '\0';
    lost_ = true;
}

// A text that grows piece by piece at least doubles its room each time, so
// that its bytes are copied a few times, not once for every piece.
bool Text::reserve(std::size_t length) {
    if (lost_) return false;
    if (length <= capacity()) return true;
    const std::size_t capacity = length > 2 * this->capacity() ? length : 2 * this->capacity();
    char* const stored = static_cast<char*>(platform.allocate(capacity + 1));
    if (stored == nullptr) {
        lose();
        return false;
    }
    std::memcpy(stored, c_str(), length_ + 1);
    release_stored();
    stored_ = stored;
    stored_capacity_ = capacity;
    return true;
}

Text& Text::append(std::string_view bytes) {
    if (bytes.empty() || !reserve(length_ + bytes.size())) return *this;
    char* const end = data() + length_;
    std::memcpy(end, bytes.data(), bytes.size());
    end[bytes.size()] = '\0';
    length_ += bytes.size();
    return *this;
}

bool Text::resize(std::size_t length) {
    if (length > length_) {
        if (!reserve(length)) return false;
        std::memset(data() + length_, 0, length - length_);
    }
    length_ = length;
    data()[length] = '\0';
    return true;
}

void append_decimal(Text& text, std::int64_t value) {
    char digits[20];
    char* first = digits + sizeof digits;
    // Counted down as a negative number, so that the lowest value has its
    // digits too.
    std::int64_t rest = value < 0 ? value : -value;
    do {
        *--first = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) text.append('-');
    text.append(std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
}

void append_hex(Text& text, std::uint32_t value, int digits) {
    static constexpr char Hex[] = "0123456789abcdef";
    char written[8];
    for (int at = digits - 1; at >= 0; --at) {
        written[at] = Hex[value & 0xf];
        value >>= 4;
    }
    text.append(std::string_view(written, static_cast<std::size_t>(digits)));
}

namespace {

void append_escaped(Text& line, unsigned char byte) {
    switch (byte) {
        case '"': line.append("\\\""); return;
        case '\\': line.append("\\\\"); return;
        case '\r': line.append("\\r"); return;
        case '\n': line.append("\\n"); return;
        case '\t': line.append("\\t"); return;
    }
    if (byte >= 0x20 && byte != 0x7f) {
        line.append(static_cast<char>(byte));
        return;
    }
    line.append("\\x");
    append_hex(line, byte, 2);
}

}  // namespace

void append_quoted(Text& line, std::string_view name) {
    line.append('"');
    for (const char byte : name) append_escaped(line, static_cast<unsigned char>(byte));
    line.append('"');
}

void append_quoted(Text& line, std::u16string_view name) {
    line.append('"');
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char16_t unit = name[at];
        if (unit < 0x80) {
            append_escaped(line, static_cast<unsigned char>(unit));
            continue;
        }
        const bool pair = unit >= 0xd800 && unit < 0xdc00 && at + 1 < name.size() && name[at + 1] >= 0xdc00 &&
                          name[at + 1] < 0xe000;
        if (pair) {
            line.append("\\U");
            append_hex(line, 0x10000u + ((unit - 0xd800u) << 10) + (name[++at] - 0xdc00u), 8);
        } else {
            line.append("\\u");
            append_hex(line, unit, 4);
        }
    }
    line.append('"');
}
