// Whether the arguments the program reads reached it as they were typed.
// Windows keeps the command line as typed, in UTF-16; the program reads it in
// the active code page. A character that code page lacks becomes a question
// mark, which the file search takes for a wildcard, so the name would read or
// write another file. Such an argument is refused instead.
#pragma once

#include "runtime/text.h"

// The UTF-16 command line carried whole into the active code page, in `line`:
// the line that argument_text splits. No character is replaced by a
// look-alike, so none becomes a blank or a double quote, and every character
// the splitting rules give a role is ASCII: the carried line splits, by both
// rules, into the texts of the UTF-16 line, each carried alone. A character
// lost in the program's path or in a later word changes no other text, and
// the line is never cut. False when the line cannot be converted; an empty
// line when the platform has no UTF-16 line.
bool carry_command_line(Text& line);

// The number of the first of arguments 1 to `arguments_read` whose text in
// the active code page (in the platform's command line) is not the one in
// the UTF-16 command line, or 0 when all of them came through whole or the
// platform has no UTF-16 line. The program's own path and every later word
// are never looked at.
int first_argument_the_code_page_cannot_carry(int arguments_read);

// The one line, LF included, that refuses argument `number`: its UTF-16
// text, escaped where it leaves ASCII, and the code page that lost it.
Text uncarried_argument_line(int number);
