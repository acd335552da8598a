// The POSIX stand-in for a raw command line: the argument vector joined into
// one string that the Windows splitting rules take apart again.
#pragma once

#include <string>

// Joins the words with single blanks; a word that is empty or holds a blank
// or a tab is wrapped in double quotes.
std::string compose_command_line(int argc, const char* const* argv);
