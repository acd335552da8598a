// Argument vectors against the raw command line: on POSIX the vector is
// joined into the one string that the Windows splitting rules take apart
// again (and the Windows tests start their children that way), and on both
// systems an argument that cannot arrive as typed is refused with one line.
#pragma once

#include <string>
#include <string_view>

// The number of the first of arguments 1 to 3 that holds a double quote or a
// carriage return, or 0 when there is none. The splitting rules never hand
// back either byte inside an argument, so no command line can carry such a
// word: the vector has to be refused. The program reads no later argument,
// so a later word is carried as it is, whatever it holds.
int first_refused_argument(int argc, const char* const* argv);

// The line that the splitting rules take apart into the words again, for a
// vector that first_refused_argument accepts. The program's path is always
// quoted and loses its double quotes and carriage returns, so whatever bytes
// it holds, it never spills into the arguments; arguments 1 to 3, and every
// later word without a double quote or a carriage return, come back
// unchanged: the words are joined with single blanks, and one that is empty
// or holds a blank or a tab is wrapped in double quotes.
std::string compose_command_line(int argc, const char* const* argv);

// The one line, LF included, that refuses argument `number`. Its text is
// shown in double quotes, with a backslash before a double quote or a
// backslash and control bytes written as escapes, so the line stays one line.
std::string refusal_line(int number, const char* word);

// The same line for a UTF-16 word and a reason of the caller's: a character
// outside ASCII is written as an escape, \u and four hexadecimal digits, or
// \U and eight for one beyond them (a lone surrogate is a \u of its own),
// so the line shows alike whatever code page shows it.
std::string refusal_line(int number, std::u16string_view word, std::string_view reason);
