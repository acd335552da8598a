#include "runtime/composed_command_line.h"

#include "runtime/byte_search.h"
#include "runtime/command_line.h"

namespace {

// What a word holds of the bytes with a role in the splitting, found by one
// search for them all.
struct RoleBytes {
    bool uncarried = false;  // a double quote or a carriage return
    bool separator = false;  // a blank or a tab
};

RoleBytes role_bytes_of(std::string_view word) {
    RoleBytes held;
    const char* const end = word.data() + word.size();
    for (const char* at = find_byte_up_to(word.data(), end, HighestRoleByte); at != end;
         at = find_byte_up_to(at + 1, end, HighestRoleByte)) {
        held.uncarried = held.uncarried || *at == '"' || *at == '\r';
        held.separator = held.separator || separates(*at);
    }
    return held;
}

// The path goes in by runs between the bytes it loses, a double quote or a
// carriage return.
void append_program_path(Text& line, std::string_view path) {
    line.append('"');
    const char* const end = path.data() + path.size();
    for (const char* at = path.data(); at != end;) {
        const char* const lost = find_either(at, end, '"', '\r');
        line.append(std::string_view(at, static_cast<std::size_t>(lost - at)));
        at = lost != end ? lost + 1 : end;
    }
    line.append('"');
}

void append_argument(Text& line, std::string_view word, bool quoted) {
    line.append(' ');
    if (quoted) line.append('"');
    line.append(word);
    if (quoted) line.append('"');
}

}  // namespace

ComposedLine compose_command_line(int argc, const char* const* argv) {
    ComposedLine composed;
    if (argc < 1) return composed;
    append_program_path(composed.line, argv[0]);
    for (int number = 1; number < argc; ++number) {
        const std::string_view word(argv[number]);
        const RoleBytes held = role_bytes_of(word);
        if (held.uncarried && composed.first_uncarried == 0) composed.first_uncarried = number;
        append_argument(composed.line, word, word.empty() || held.separator);
    }
    return composed;
}

int first_argument_no_line_carries(const ComposedLine& composed, int arguments_read) {
    return composed.first_uncarried <= arguments_read ? composed.first_uncarried : 0;
}
