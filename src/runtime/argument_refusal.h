// The one line that refuses an argument which could not reach the program as
// it was typed, on either system.
#pragma once

#include <string_view>

#include "runtime/text.h"

// The line, LF included, that refuses argument `number` for `reason`, its
// text quoted as every line on standard error quotes a name
// (append_quoted).
Text uncarried_argument_line(int number, std::string_view word, std::string_view reason);

// The same line for a UTF-16 word.
Text uncarried_argument_line(int number, std::u16string_view word, std::string_view reason);
