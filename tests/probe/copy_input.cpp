// Copies its standard input byte for byte into the file its argument names:
// the command at the far end of a pipe in the tests.
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);  // keep what the pipe carries, CR bytes included
#endif
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) std::fwrite(buffer, 1, count, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
