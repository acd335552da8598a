// The converter: entry routine, banner, usage rule, fatal-error trap and the
// conversion run.
#pragma once

#include <string_view>

#include "runtime/text.h"

// The converter reads arguments 1 to 3 and no later one.
inline constexpr int LastArgumentRead = 3;

// The converter's entry; ends the process on every path.
[[noreturn]] void converter_main();

// Entered through raise_error only; prints the trap text and ends the run.
[[noreturn]] void fatal_error_trap();

// The usage rule on the whole argument string and arguments 1 and 3.
bool shows_usage(std::string_view whole, std::string_view first, std::string_view third);

// Checks the input, converts it and reports "Done!"; never returns.
[[noreturn]] void conversion_run();

// The file the run converts, as the lookup finds it: argument 1, or for a
// pattern the file it matches, in the pattern's folder; empty when none
// matches. Nothing the run writes may reach it.
Text the_input_file();

// Why the conversion run ended in the trap, for the line on standard error:
// what the command line asked for that cannot be done, or the failure that
// the runtime layer recorded last.
Text why_the_run_failed();

// Writes the three !byte lines of channel 1's first bytes to channel 2.
void convert_sprite();
