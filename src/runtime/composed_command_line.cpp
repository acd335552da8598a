#include "runtime/composed_command_line.h"

#include <cstring>

namespace {

// The bytes that the splitting rules never hand back inside an argument.
constexpr const char* UncarriedBytes = "\"\r";

// The path goes in by runs between the bytes it loses, each run found by
// the C library many bytes at a time.
void append_program_path(std::string& line, const char* path) {
    line += '"';
    for (const char* at = path; *at != '\0';) {
        const std::size_t run = std::strcspn(at, UncarriedBytes);
        line.append(at, run);
        at += run;
        if (*at != '\0') ++at;  // a double quote or a carriage return, dropped
    }
    line += '"';
}

void append_argument(std::string& line, const char* word) {
    const bool quoted = *word == '\0' || std::strpbrk(word, " \t") != nullptr;
    line += ' ';
    if (quoted) line += '"';
    line += word;
    if (quoted) line += '"';
}

}  // namespace

int first_argument_no_line_carries(int argc, const char* const* argv, int arguments_read) {
    for (int number = 1; number < argc && number <= arguments_read; ++number) {
        if (std::strpbrk(argv[number], UncarriedBytes) != nullptr) return number;
    }
    return 0;
}

std::string compose_command_line(int argc, const char* const* argv) {
    std::string line;
    if (argc < 1) return line;
    append_program_path(line, argv[0]);
    for (int number = 1; number < argc; ++number) append_argument(line, argv[number]);
    return line;
}
