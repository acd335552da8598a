#include "runtime/composed_command_line.h"

#include <cstring>

#include "runtime/names.h"

namespace {

// The bytes that the splitting rules never hand back inside an argument.
constexpr const char* UncarriedBytes = "\"\r";

// The path goes in by runs between the bytes it loses, each run found by
// the C library many bytes at a time.
void append_program_path(Text& line, const char* path) {
    line.append('"');
    for (const char* at = path; *at != '\0';) {
        const std::size_t run = std::strcspn(at, UncarriedBytes);
        line.append(std::string_view(at, run));
        at += run;
        if (*at != '\0') ++at;  // a double quote or a carriage return, dropped
    }
    line.append('"');
}

void append_argument(Text& line, std::string_view word) {
    const bool quoted = word.empty() || holds_either(word, ' ', '\t');
    line.append(' ');
    if (quoted) line.append('"');
    line.append(word);
    if (quoted) line.append('"');
}

}  // namespace

int first_argument_no_line_carries(int argc, const char* const* argv, int arguments_read) {
    for (int number = 1; number < argc && number <= arguments_read; ++number) {
        if (holds_either(argv[number], '"', '\r')) return number;
    }
    return 0;
}

Text compose_command_line(int argc, const char* const* argv) {
    Text line;
    if (argc < 1) return line;
    append_program_path(line, argv[0]);
    for (int number = 1; number < argc; ++number) append_argument(line, argv[number]);
    return line;
}
