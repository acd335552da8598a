/*
 * Joins the arguments in one pass: the words a, an empty one and b c give a "" "b c", so the empty
 * word still shows.
 */
#include "runtime/posix_command_line.h"

#include <cstring>

std::string compose_command_line(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (i > 0) line += ' ';
        const bool quoted = *word == '\0' || std::strpbrk(word, " \t") != nullptr;
        if (quoted) line += '"';
        line += word;
        if (quoted) line += '"';
    }
    return line;
}
