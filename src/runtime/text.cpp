#include "runtime/text.h"

#include <bit>
#include <cstring>
#include <limits>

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
    // Room for the whole sum is taken first, so the three appends allocate at most once and cannot
    // stop halfway.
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

// Leaves stored_ dangling: outside the destructor, the caller must set it again at once.
void Text::release_stored() {
    if (stored_ != nullptr) platform.release(stored_);
}

// Takes over the other text's bytes and leaves it empty.
void Text::take(Text& other) {
    stored_ = other.stored_;
    length_ = other.length_;
    stored_capacity_ = other.stored_capacity_;
    lost_ = other.lost_;
    // Inline bytes cannot change hands as a pointer does, so they are copied, with their zero.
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

// Storage comes in blocks of a power of two bytes, its zero included: a
// text that grows piece by piece doubles its room each time, so that its
// bytes are copied a few times, not once for every piece, and texts of
// about one length take blocks of one size. An allocator that keeps the
// blocks of each size together, as musl's does in groups, then makes one
// group for them, and a block freed serves the next text.
static_assert(std::has_single_bit(Text::InlineCapacity + 1));
bool Text::reserve(std::size_t length) {
    if (lost_) return false;
    if (length <= capacity()) return true;
    if (length >= std::numeric_limits<std::size_t>::max() / 2) {  // no such block
        lose();
        return false;
    }
    const std::size_t capacity = std::bit_ceil(length + 1) - 1;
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
    // Shortening only moves the end and its zero; the storage is kept.
    length_ = length;
    data()[length] = '\0';
    return true;
}

void append_decimal(Text& text, std::int64_t value) {
    // The lowest value has 19 digits; the sign is appended apart.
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
    // Filled from the last digit back: 0x2a in 4 digits gives 002a, and higher digits that do not
    // fit are dropped.
    static constexpr char Hex[] = "0123456789abcdef";
    char written[8];
    for (int at = digits - 1; at >= 0; --at) {
        written[at] = Hex[value & 0xf];
        value >>= 4;
    }
    text.append(std::string_view(written, static_cast<std::size_t>(digits)));
}

namespace {

void append_hex_escape(Text& line, unsigned char byte) {
    line.append("\\x");
    append_hex(line, byte, 2);
}

// One byte that stands alone: ASCII, or a byte that no UTF-8 character
// takes in. Control bytes are escaped, and so are 0x80 to 0x9F, which a
// terminal may read as C1 controls as it reads the ones below 0x20.
void append_escaped(Text& line, unsigned char byte) {
    switch (byte) {
        case '"': line.append("\\\""); return;
        case '\\': line.append("\\\\"); return;
        case '\r': line.append("\\r"); return;
        case '\n': line.append("\\n"); return;
        case '\t': line.append("\\t"); return;
    }
    const bool control = byte < 0x20 || byte == 0x7f || (byte >= 0x80 && byte <= 0x9f);
    if (control) {
        append_hex_escape(line, byte);
    } else {
        line.append(static_cast<char>(byte));
    }
}

// The length of the UTF-8 character of two bytes or more that starts
// `bytes`, or 0 when none does: a lead byte and the continuation bytes it
// calls for, in the ranges that give the shortest form of a character
// outside the surrogates.
std::size_t utf8_character_length(std::string_view bytes) {
    struct Lead {
        unsigned char first, last;  // the lead bytes
        unsigned char low, high;    // the range of the byte after the lead
        std::size_t length;
    };
    static constexpr Lead Leads[] = {
        {0xc2, 0xdf, 0x80, 0xbf, 2}, {0xe0, 0xe0, 0xa0, 0xbf, 3}, {0xe1, 0xec, 0x80, 0xbf, 3},
        {0xed, 0xed, 0x80, 0x9f, 3}, {0xee, 0xef, 0x80, 0xbf, 3}, {0xf0, 0xf0, 0x90, 0xbf, 4},
        {0xf1, 0xf3, 0x80, 0xbf, 4}, {0xf4, 0xf4, 0x80, 0x8f, 4},
    };
    const auto byte_at = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    for (const Lead& lead : Leads) {
        if (byte_at(0) < lead.first || byte_at(0) > lead.last) continue;
        if (bytes.size() < lead.length || byte_at(1) < lead.low || byte_at(1) > lead.high) return 0;
        for (std::size_t at = 2; at < lead.length; ++at) {
            if ((byte_at(at) & 0xc0) != 0x80) return 0;
        }
        return lead.length;
    }
    return 0;
}

}  // namespace

void append_quoted(Text& line, std::string_view name) {
    line.append('"');
    while (!name.empty()) {
        const std::size_t length = utf8_character_length(name);
        if (length == 0) {
            append_escaped(line, static_cast<unsigned char>(name[0]));
            name.remove_prefix(1);
            continue;
        }
        // U+0080 to U+009F are the C1 controls: C2 80 to C2 9F.
        const bool c1_control = length == 2 && static_cast<unsigned char>(name[0]) == 0xc2 &&
                                static_cast<unsigned char>(name[1]) <= 0x9f;
        if (c1_control) {
            append_hex_escape(line, static_cast<unsigned char>(name[0]));
            append_hex_escape(line, static_cast<unsigned char>(name[1]));
        } else {
            line.append(name.substr(0, length));
        }
        name.remove_prefix(length);
    }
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
