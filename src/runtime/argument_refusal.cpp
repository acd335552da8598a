#include "runtime/argument_refusal.h"

#include "runtime/program_name.h"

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

// The refusal of argument `number` up to its text, which the caller
// appends escaped.
Text refusal_start(int number) {
    Text line(ErrorLinePrefix, "cannot take argument ");
    append_decimal(line, number);
    line.append(", \"");
    return line;
}

void finish_refusal(Text& line, std::string_view reason) { line.append("\": ").append(reason).append('\n'); }

}  // namespace

Text uncarried_argument_line(int number, std::string_view word, std::string_view reason) {
    Text line = refusal_start(number);
    for (const char byte : word) append_escaped(line, static_cast<unsigned char>(byte));
    finish_refusal(line, reason);
    return line;
}

Text uncarried_argument_line(int number, std::u16string_view word, std::string_view reason) {
    Text line = refusal_start(number);
    for (std::size_t at = 0; at < word.size(); ++at) {
        const char16_t unit = word[at];
        if (unit < 0x80) {
            append_escaped(line, static_cast<unsigned char>(unit));
            continue;
        }
        const bool pair = unit >= 0xd800 && unit < 0xdc00 && at + 1 < word.size() && word[at + 1] >= 0xdc00 &&
                          word[at + 1] < 0xe000;
        if (pair) {
            line.append("\\U");
            append_hex(line, 0x10000u + ((unit - 0xd800u) << 10) + (word[++at] - 0xdc00u), 8);
        } else {
            line.append("\\u");
            append_hex(line, unit, 4);
        }
    }
    finish_refusal(line, reason);
    return line;
}
