// Prints its C library's text for the error number it is given, with no
// line end: the reason that a program built and linked as this one is gives
// for a failure with that number, which the tests compare with the
// program's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::fputs(std::strerror(std::atoi(argv[1])), stdout) == EOF) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
