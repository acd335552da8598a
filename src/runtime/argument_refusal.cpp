/*
 * Builds the refusal in three steps that both overloads share, prefix with number, quoted word,
 * then reason, so the two lines can differ only in how append_quoted renders bytes or UTF-16
 * units.
 */
#include "runtime/argument_refusal.h"

#include "runtime/program_name.h"

namespace {

// The refusal of argument `number` up to its text, which the caller
// appends quoted.
Text refusal_start(int number) {
    Text line(ErrorLinePrefix, "cannot take argument ");
    append_decimal(line, number);
    line.append(", ");
    return line;
}

// Must come last, since it ends the caller's line in place with the line feed.
void finish_refusal(Text& line, std::string_view reason) { line.append(": ").append(reason).append('\n'); }

}  // namespace

Text uncarried_argument_line(int number, std::string_view word, std::string_view reason) {
    Text line = refusal_start(number);
    append_quoted(line, word);
    finish_refusal(line, reason);
    return line;
}

Text uncarried_argument_line(int number, std::u16string_view word, std::string_view reason) {
    Text line = refusal_start(number);
    append_quoted(line, word);
    finish_refusal(line, reason);
    return line;
}
