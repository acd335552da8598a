#include "runtime/command_line.h"

#include <string_view>

#include "runtime/byte_search.h"
#include "runtime/platform.h"

namespace {

// Everything after the first blank that follows the program name; a quoted
// program name is passed over first, and an unclosed one leaves nothing.
// The line ends where its zero byte stood.
Text whole_argument_string(std::string_view line) {
    std::size_t search = 0;
    if (line.starts_with('"')) {
        const std::size_t closing = line.find('"', 1);
        if (closing == std::string_view::npos) return Text();
        search = closing + 1;
    }
    const std::size_t blank = line.find(' ', search);
    if (blank == std::string_view::npos) return Text();
    line.remove_prefix(blank + 1);
    return Text(line);
}

// The characters with a role are all ASCII, so the same rules split a line
// of bytes and a line of UTF-16 units alike. The end of a line stands for
// its zero.
template <typename Char>
bool ends_scan(Char unit) { return unit == '\0' || unit == '\r'; }
template <typename Char>
Char unit_at(const Char* at, const Char* end) { return at != end ? *at : Char('\0'); }

// A unit that may end the argument or open or close a quoted stretch: a
// NUL, a carriage return, a double quote and, outside a quoted stretch, a
// separator.
template <typename Char>
bool has_a_role(Char unit, bool quoted) { return ends_scan(unit) || unit == '"' || (!quoted && separates(unit)); }

static_assert('\0' < HighestRoleByte && '\t' < HighestRoleByte && '\r' < HighestRoleByte && ' ' < HighestRoleByte);

// The first unit from `at` on that has a role, or `end`. A line of bytes is
// searched for the bytes that may have one many bytes at a time, so a long
// path costs little more than a short one; a stretch that is over at once,
// as before a quoted program name, needs no search.
const char* skip_ordinary(const char* at, const char* end, bool quoted) {
    while (at != end && !has_a_role(*at, quoted)) at = find_byte_up_to(at + 1, end, HighestRoleByte);
    return at;
}
const char16_t* skip_ordinary(const char16_t* at, const char16_t* end, bool quoted) {
    while (at != end && !has_a_role(*at, quoted)) ++at;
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
bool find_argument(std::basic_string_view<Char> line, std::int32_t index, ArgumentSpan<Char>& found) {
    const Char* at = line.data();
    const Char* const end = at + line.size();
    for (std::int32_t number = 0;; ++number) {
        while (separates(unit_at(at, end))) ++at;
        if (ends_scan(unit_at(at, end))) return false;

        ArgumentSpan<Char> span;
        span.start = at;
        for (;;) {
            at = skip_ordinary(at, end, span.quote != nullptr);
            if (unit_at(at, end) != '"') {
                span.end = at;  // a NUL, a carriage return, a separator or the end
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

Text single_argument(std::string_view line, std::int32_t index) {
    ArgumentSpan<char> span;
    if (!find_argument(line, index, span)) return Text();
    if (span.quote == nullptr) return Text(std::string_view(span.start, span.end - span.start));
    return Text(std::string_view(span.start, span.quote - span.start),
                std::string_view(span.quote + 1, span.end - (span.quote + 1)));
}

// A wide line is read up to its zero; without one it is empty, as it is
// without a byte.
std::u16string_view wide_line(const char16_t* line) { return line != nullptr ? line : std::u16string_view(); }

}  // namespace

Text split_command_line(std::string_view line, std::int32_t index) {
    return index < 0 ? whole_argument_string(line) : single_argument(line, index);
}

Text argument_text(std::int32_t index) { return split_command_line(platform.command_line(), index); }

WideText split_wide_command_line(const char16_t* line, std::int32_t index) {
    ArgumentSpan<char16_t> span;
    if (index < 0 || !find_argument(wide_line(line), index, span)) return WideText({}, {});
    if (span.quote == nullptr) return WideText({span.start, static_cast<std::size_t>(span.end - span.start)}, {});
    return WideText({span.start, static_cast<std::size_t>(span.quote - span.start)},
                    {span.quote + 1, static_cast<std::size_t>(span.end - (span.quote + 1))});
}

std::int32_t first_quote_closing_inside_a_word(const char16_t* line, std::int32_t last) {
    const std::u16string_view units = wide_line(line);
    const char16_t* const end = units.data() + units.size();
    for (std::int32_t index = 1; index <= last; ++index) {
        ArgumentSpan<char16_t> span;
        if (!find_argument(units, index, span)) return 0;
        const bool closed = span.quote != nullptr && unit_at(span.end, end) == u'"';
        if (closed && !separates(unit_at(span.end + 1, end)) && !ends_scan(unit_at(span.end + 1, end))) return index;
    }
    return 0;
}

std::u16string_view typed_word(const char16_t* line, std::int32_t index) {
    const std::u16string_view units = wide_line(line);
    const char16_t* const line_end = units.data() + units.size();
    ArgumentSpan<char16_t> span;
    if (index < 0 || !find_argument(units, index, span)) return {};
    const char16_t* end = span.start;
    for (bool quoted = false; !ends_scan(unit_at(end, line_end)) && (quoted || !separates(*end)); ++end) {
        if (*end == u'"') quoted = !quoted;
    }
    return {span.start, static_cast<std::size_t>(end - span.start)};
}
