// Access to the process command line: the whole argument string or one
// argument, split from the raw line on every call.
#pragma once

#include <cstdint>
#include "runtime/text.h"
#include "runtime/wide_text.h"

// index < 0: everything after the program name; 0: the program name;
// n >= 1: the n-th argument. Every lack gives the empty text.
Text argument_text(std::int32_t index);

// The splitting rules of argument_text applied to `line` (null: no line).
Text split_command_line(const char* line, std::int32_t index);

// Argument `index` (0: the program name, n >= 1: the n-th argument) of a
// UTF-16 command line, split by the same rules; empty for a null line or a
// negative index. Without storage for it, it is not converted().
WideText split_wide_command_line(const char16_t* line, std::int32_t index);
