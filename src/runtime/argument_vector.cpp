/*
 * Joins an argument vector into one command line and words the refusal of an argument that such a
 * line cannot carry. first_refused_argument has to accept the vector before compose_command_line
 * joins it, because the joining copies words as they are and checks nothing. Both refusal_line
 * overloads escape the word first and share one frame around it.
 */
#include "runtime/argument_vector.h"

#include <cstdio>
#include <cstring>

namespace {

// The bytes that the splitting rules never hand back inside an argument.
constexpr const char* UncarriedBytes = "\"\r";

// The converter reads arguments 1 to 3; a later word cannot change them,
// since each word is joined after the ones before it.
constexpr int LastArgumentRead = 3;

// strchr also finds the terminating zero of its string, so a zero byte has to be ruled out first.
bool is_uncarried(char byte) { return byte != '\0' && std::strchr(UncarriedBytes, byte) != nullptr; }

// Dropping double quotes from the path leaves the closing one added here as the only end of the
// quoted part.
void append_program_path(std::string& line, const char* path) {
    line += '"';
    for (const char* at = path; *at != '\0'; ++at) {
        if (!is_uncarried(*at)) line += *at;
    }
    line += '"';
}

void append_argument(std::string& line, const char* word) {
    // An empty word needs its quotes to keep its place: without them the words after it would move
    // down one number. The words a, an empty one and `b c` are appended as ` a "" "b c"`.
    const bool quoted = *word == '\0' || std::strpbrk(word, " \t") != nullptr;
    line += ' ';
    if (quoted) line += '"';
    line += word;
    if (quoted) line += '"';
}

void append_escaped(std::string& line, unsigned char byte) {
    switch (byte) {
    case '"': line += "\\\""; return;
    case '\\': line += "\\\\"; return;
    case '\r': line += "\\r"; return;
    case '\n': line += "\\n"; return;
    case '\t': line += "\\t"; return;
    }
    if (byte >= 0x20 && byte != 0x7f) {
        line += static_cast<char>(byte);
        return;
    }
    // Room for the backslash, x, two digits and the terminating zero.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    line += escape;
}

// The refusal of argument `number`, whose text is already escaped.
std::string refusal(int number, std::string_view escaped_word, std::string_view reason) {
    std::string line = "glyphform: cannot take argument " + std::to_string(number) + ", \"";
    line += escaped_word;
    line += "\": ";
    line += reason;
    line += '\n';
    return line;
}

}  // namespace

int first_refused_argument(int argc, const char* const* argv) {
    // Starts at 1 because the program path is never refused: append_program_path strips the bytes
    // that would refuse a word.
    for (int number = 1; number < argc && number <= LastArgumentRead; ++number) {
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

std::string refusal_line(int number, const char* word) {
    std::string escaped;
    for (const char* at = word; *at != '\0'; ++at) append_escaped(escaped, static_cast<unsigned char>(*at));
    return refusal(number, escaped, "it holds a double quote or a carriage return");
}

std::string refusal_line(int number, std::u16string_view word, std::string_view reason) {
    std::string escaped;
    for (std::size_t at = 0; at < word.size(); ++at) {
        const char16_t unit = word[at];
        if (unit < 0x80) {
            append_escaped(escaped, static_cast<unsigned char>(unit));
            continue;
        }
        // The longest escape is \U with eight digits, ten characters and the terminating zero.
        char escape[11];
        const bool pair = unit >= 0xd800 && unit < 0xdc00 && at + 1 < word.size() && word[at + 1] >= 0xdc00 &&
                          word[at + 1] < 0xe000;
        if (pair) {
            // 0xd801 0xdc37 gives 0x10000 + 0x400 + 0x37 = 0x10437, written \U00010437; ++at
            // consumes the low half.
            const unsigned long point = 0x10000ul + ((unit - 0xd800ul) << 10) + (word[++at] - 0xdc00ul);
            std::snprintf(escape, sizeof escape, "\\U%08lx", point);
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
        }
        escaped += escape;
    }
    return refusal(number, escaped, reason);
}
