// Text: an owned byte string with an explicit length, kept zero-terminated
// for the platform calls. A short text lives inside the object, so the
// names and lines of a run take no storage; a longer one takes it from the
// platform table. When none can be had a text is empty, never a failure,
// and it stays empty as pieces are appended: it is never a cut of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class Text {
public:
    // The longest text that needs no storage: any file name that Linux
    // allows, a usual path, and the line that names it. Up to this size the
    // compiler clears an empty text's room in line, without calling memset.
    static constexpr std::size_t InlineCapacity = 255;

    // Empty, and all zeros: a table of texts needs no initial image.
    constexpr Text() noexcept : inline_{} {}
    explicit Text(std::string_view bytes);
    Text(std::string_view first, std::string_view second, std::string_view third = {});
    Text(Text&& other) noexcept;
    Text& operator=(Text&& other) noexcept;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text();

    // `bytes` must not lie in the text itself, which may move.
    Text& append(std::string_view bytes);
    Text& append(char byte) { return append(std::string_view(&byte, 1)); }
    // Makes the text `length` bytes long; bytes beyond the old end are 0.
    // False, and the text empty, when no storage can be had.
    bool resize(std::size_t length);
    // Makes room for `length` bytes, so that appends up to that length take
    // no more storage; false, and the text empty, when none can be had.
    bool reserve(std::size_t length);

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    // Always valid; one zero byte follows the last byte.
    const char* c_str() const { return stored_ != nullptr ? stored_ : inline_; }
    // Writable bytes 0 to size(), the terminating zero included.
    char* data() { return stored_ != nullptr ? stored_ : inline_; }
    std::string_view view() const { return {c_str(), length_}; }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    void lose();
    void release_stored();
    void take(Text& other);

    // Bytes that fit before the zero.
    std::size_t capacity() const { return stored_ != nullptr ? stored_capacity_ : InlineCapacity; }

    char* stored_ = nullptr;  // the bytes, once they outgrow inline_
    std::size_t length_ = 0;
    std::size_t stored_capacity_ = 0;
    bool lost_ = false;  // no storage was had: stays empty
    // Bytes 0 to length_ hold the text and its zero while stored_ is null;
    // a constructor that fills them does not clear them first.
    char inline_[InlineCapacity + 1];
};

// `value` in decimal, a minus sign before a negative one.
void append_decimal(Text& text, std::int64_t value);
// `value` in `digits` (at most 8) lower-case hexadecimal digits, leading
// zeros kept.
void append_hex(Text& text, std::uint32_t value, int digits);

// Appends `name` in double quotes, by the one rule of every line on
// standard error, so that the line stays one line and shows the name
// unmistakably: a double quote or a backslash gets a backslash before it,
// CR, LF and tab are \r, \n and \t, and every other control is \x and two
// hexadecimal digits for each of its bytes: the bytes below 0x20, DEL, and
// the C1 controls, U+0080 to U+009F in UTF-8 or 0x80 to 0x9F as a byte
// that no UTF-8 character takes in. Every other byte stays as it is.
void append_quoted(Text& line, std::string_view name);

// The same for UTF-16 units, where a character outside ASCII is \u and four
// hexadecimal digits, or \U and eight for one beyond them (a lone surrogate
// is a \u of its own), so that the line shows alike whatever code page
// shows it.
void append_quoted(Text& line, std::u16string_view name);
