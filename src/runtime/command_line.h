// Access to the process command line: the whole argument string or one
// argument, split from the raw line on every call.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/text.h"
#include "runtime/wide_text.h"

// No byte with a role in the splitting lies above the double quote: one
// search for the bytes up to it finds every byte that may have one.
inline constexpr unsigned char HighestRoleByte = '"';

// A blank or a tab: outside a quoted stretch it ends an argument. The
// characters with a role are all ASCII, so a byte and a UTF-16 unit are
// tested alike.
template <typename Char>
constexpr bool separates(Char unit) { return unit == ' ' || unit == '\t'; }

// index < 0: everything after the program name; 0: the program name;
// n >= 1: the n-th argument. Every lack gives the empty text.
Text argument_text(std::int32_t index);

// The splitting rules of argument_text applied to `line`, the bytes before
// its zero.
Text split_command_line(std::string_view line, std::int32_t index);

// Argument `index` (0: the program name, n >= 1: the n-th argument) of a
// UTF-16 command line, split by the same rules; empty for a null line or a
// negative index. Without storage for it, it is not converted().
WideText split_wide_command_line(const char16_t* line, std::int32_t index);

// The first of arguments 1 to `last` of `line` (null: none) whose quoted
// stretch closes right before a unit that is no blank, no tab and no end,
// as in "gen"\ball.asm, or 0. These rules end the argument at that quote;
// every other Windows program, and the user, reads the word on.
std::int32_t first_quote_closing_inside_a_word(const char16_t* line, std::int32_t last);

// The word that argument `index` of `line` starts, as it was typed: up to
// the first blank or tab outside a quoted stretch. Empty when there is no
// such argument.
std::u16string_view typed_word(const char16_t* line, std::int32_t index);

// Why such an argument is refused.
inline constexpr std::string_view QuoteInsideAWordReason = "its quote closes inside a word";
