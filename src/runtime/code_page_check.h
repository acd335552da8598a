// Whether the arguments the program reads reached it as they were typed.
// Windows hands the program its command line in the active code page. A
// character that code page lacks becomes a look-alike (Ł becomes L) or a
// question mark, which the file search takes for a wildcard, so the name
// would read or write another file. Such an argument is refused instead.
#pragma once

#include <string>

// The number of the first of arguments 1 to `arguments_read` whose text in
// the active code page is not the one in the UTF-16 command line, or 0 when
// all of them came through whole or the platform has no UTF-16 line. The
// program's own path and every later word are never looked at.
int first_argument_the_code_page_cannot_carry(int arguments_read);

// The one line, LF included, that refuses argument `number`: its UTF-16
// text, escaped where it leaves ASCII, and the code page that lost it.
std::string uncarried_argument_line(int number);
