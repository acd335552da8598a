// An argument vector against the raw command line: on POSIX the vector is
// joined into the one string that the Windows splitting rules take apart
// again (and the Windows tests start their children that way).
#pragma once

#include <string_view>

#include "runtime/text.h"

// Why first_argument_no_line_carries refuses an argument.
inline constexpr std::string_view NoLineCarriesReason = "it holds a double quote or a carriage return";

// The number of the first of arguments 1 to `arguments_read` that holds a
// double quote or a carriage return, or 0 when there is none. The splitting
// rules never hand back either byte inside an argument, so no command line
// can carry such a word: the vector has to be refused. A later word cannot
// change the ones read, since each word is joined after the ones before it,
// so it is carried as it is, whatever it holds.
int first_argument_no_line_carries(int argc, const char* const* argv, int arguments_read);

// The line that the splitting rules take apart into the words again, for a
// vector that first_argument_no_line_carries accepts. The program's path is
// always quoted and loses its double quotes and carriage returns, so whatever
// bytes it holds, it never spills into the arguments; the arguments read, and
// every later word without a double quote or a carriage return, come back
// unchanged: the words are joined with single blanks, and one that is empty
// or holds a blank or a tab is wrapped in double quotes. Empty when no
// storage can be had for it.
Text compose_command_line(int argc, const char* const* argv);
