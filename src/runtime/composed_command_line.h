// An argument vector against the raw command line: on POSIX the vector is
// joined into the one string that the Windows splitting rules take apart
// again (and the Windows tests start their children that way).
#pragma once

#include <string_view>

#include "runtime/text.h"

// Why first_argument_no_line_carries refuses an argument.
inline constexpr std::string_view NoLineCarriesReason = "it holds a double quote or a carriage return";

// The line that the splitting rules take apart into the words again. The
// program's path is always quoted and loses its double quotes and carriage
// returns, so whatever bytes it holds, it never spills into the arguments;
// every argument without a double quote or a carriage return comes back
// unchanged: the words are joined with single blanks, and one that is
// empty or holds a blank or a tab is wrapped in double quotes. The line is
// empty when no storage can be had for it.
struct ComposedLine {
    Text line;
    // The number of the first argument, from 1 on, that holds a double
    // quote or a carriage return, 0 when none does. The splitting rules
    // never hand back either byte inside an argument, so no command line
    // can carry such a word.
    int first_uncarried = 0;
};
ComposedLine compose_command_line(int argc, const char* const* argv);

// The number of the first of arguments 1 to `arguments_read` that no line
// carries, or 0 when there is none: the vector has to be refused then. A
// later word cannot change the ones read, since each word is joined after
// the ones before it, so it is carried as it is, whatever it holds.
int first_argument_no_line_carries(const ComposedLine& composed, int arguments_read);
