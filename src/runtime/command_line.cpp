#include "runtime/command_line.h"

#include <cstring>
#include <string_view>

#include "runtime/platform.h"

namespace {

// Everything after the first blank that follows the program name; a quoted
// program name is passed over first, and an unclosed one leaves nothing.
Text whole_argument_string(const char* line) {
    const char* search = line;
    if (*search == '"') {
        const char* closing = std::strchr(search + 1, '"');
        if (closing == nullptr) return Text();
        search = closing + 1;
    }
    const char* blank = std::strchr(search, ' ');
    if (blank == nullptr) return Text();
    return Text(std::string_view(blank + 1));
}

// The characters with a role are all ASCII, so the same rules split a line
// of bytes and a line of UTF-16 units alike.
template <typename Char>
bool ends_scan(Char unit) { return unit == '\0' || unit == '\r'; }
template <typename Char>
bool separates(Char unit) { return unit == ' ' || unit == '\t'; }

// A unit that may end the argument or open or close a quoted stretch: a
// NUL, a carriage return, a double quote and, outside a quoted stretch, a
// separator.
template <typename Char>
bool has_a_role(Char unit, bool quoted) { return ends_scan(unit) || unit == '"' || (!quoted && separates(unit)); }

// The first unit from `at` on that has a role. A line of bytes is searched
// by the C library many bytes at a time, so a long path costs little more
// than a short one; a stretch that is over at once, as before a quoted
// program name, needs no search.
const char* skip_ordinary(const char* at, bool quoted) {
    return has_a_role(*at, quoted) ? at : at + std::strcspn(at, quoted ? "\"\r" : "\"\r \t");
}
const char16_t* skip_ordinary(const char16_t* at, bool quoted) {
    while (!has_a_role(*at, quoted)) ++at;
    return at;
}

// Where one argument lies in a line: from `start` to `end`, less the opening
// quote at `quote` when it has one.
template <typename Char>
struct ArgumentSpan {
    const Char* start = nullptr;
    const Char* quote = nullptr;
    const Char* end = nullptr;
};

// Arguments are numbered from 0, the program name. A double quote opens a
// stretch in which blanks and tabs belong to the argument, and the next one
// ends the argument at once; no quote ever belongs to an argument. False
// when the line has no argument of that number.
template <typename Char>
bool find_argument(const Char* line, std::int32_t index, ArgumentSpan<Char>& found) {
    const Char* at = line;
    for (std::int32_t number = 0;; ++number) {
        while (separates(*at)) ++at;
        if (ends_scan(*at)) return false;

        ArgumentSpan<Char> span;
        span.start = at;
        for (;;) {
            at = skip_ordinary(at, span.quote != nullptr);
            if (*at != '"') {
                span.end = at;  // a NUL, a carriage return or a separator
                break;
            }
            if (span.quote == nullptr) {
                span.quote = at++;
                continue;
            }
            span.end = at++;
            break;
        }
        if (number == index) {
            found = span;
            return true;
        }
    }
}

Text single_argument(const char* line, std::int32_t index) {
    ArgumentSpan<char> span;
    if (!find_argument(line, index, span)) return Text();
    if (span.quote == nullptr) return Text(std::string_view(span.start, span.end - span.start));
    return Text(std::string_view(span.start, span.quote - span.start),
                std::string_view(span.quote + 1, span.end - (span.quote + 1)));
}

}  // namespace

Text split_command_line(const char* line, std::int32_t index) {
    if (line == nullptr) return Text();
    return index < 0 ? whole_argument_string(line) : single_argument(line, index);
}

Text argument_text(std::int32_t index) { return split_command_line(platform.command_line(), index); }

WideText split_wide_command_line(const char16_t* line, std::int32_t index) {
    ArgumentSpan<char16_t> span;
    if (line == nullptr || index < 0 || !find_argument(line, index, span)) return WideText({}, {});
    if (span.quote == nullptr) return WideText({span.start, static_cast<std::size_t>(span.end - span.start)}, {});
    return WideText({span.start, static_cast<std::size_t>(span.quote - span.start)},
                    {span.quote + 1, static_cast<std::size_t>(span.end - (span.quote + 1))});
}

std::int32_t first_quote_closing_inside_a_word(const char16_t* line, std::int32_t last) {
    if (line == nullptr) return 0;
    for (std::int32_t index = 1; index <= last; ++index) {
        ArgumentSpan<char16_t> span;
        if (!find_argument(line, index, span)) return 0;
        const bool closed = span.quote != nullptr && *span.end == u'"';
        if (closed && !separates(span.end[1]) && !ends_scan(span.end[1])) return index;
    }
    return 0;
}

std::u16string_view typed_word(const char16_t* line, std::int32_t index) {
    ArgumentSpan<char16_t> span;
    if (line == nullptr || index < 0 || !find_argument(line, index, span)) return {};
    const char16_t* end = span.start;
    for (bool quoted = false; !ends_scan(*end) && (quoted || !separates(*end)); ++end) {
        if (*end == u'"') quoted = !quoted;
    }
    return {span.start, static_cast<std::size_t>(end - span.start)};
}
