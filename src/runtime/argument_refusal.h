// The one line that refuses an argument which could not reach the program as
// it was typed, on either system.
#pragma once

#include <string_view>

#include "runtime/text.h"

// The line, LF included, that refuses argument `number` for `reason`. Its
// text is shown in double quotes, with a backslash before a double quote or a
// backslash and control bytes written as escapes, so the line stays one line.
Text uncarried_argument_line(int number, std::string_view word, std::string_view reason);

// The same line for a UTF-16 word: a character outside ASCII is written as
// an escape, \u and four hexadecimal digits, or \U and eight for one beyond
// them (a lone surrogate is a \u of its own), so the line shows alike
// whatever code page shows it.
Text uncarried_argument_line(int number, std::u16string_view word, std::string_view reason);
