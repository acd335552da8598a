#include "runtime/argument_refusal.h"

#include <cstdio>

namespace {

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

std::string uncarried_argument_line(int number, std::string_view word, std::string_view reason) {
    std::string escaped;
    for (const char byte : word) append_escaped(escaped, static_cast<unsigned char>(byte));
    return refusal(number, escaped, reason);
}

std::string uncarried_argument_line(int number, std::u16string_view word, std::string_view reason) {
    std::string escaped;
    for (std::size_t at = 0; at < word.size(); ++at) {
        const char16_t unit = word[at];
        if (unit < 0x80) {
            append_escaped(escaped, static_cast<unsigned char>(unit));
            continue;
        }
        char escape[11];
        const bool pair = unit >= 0xd800 && unit < 0xdc00 && at + 1 < word.size() && word[at + 1] >= 0xdc00 &&
                          word[at + 1] < 0xe000;
        if (pair) {
            const unsigned long point = 0x10000ul + ((unit - 0xd800ul) << 10) + (word[++at] - 0xdc00ul);
            std::snprintf(escape, sizeof escape, "\\U%08lx", point);
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
        }
        escaped += escape;
    }
    return refusal(number, escaped, reason);
}
