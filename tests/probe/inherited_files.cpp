// The command at the far end of a pipe that tells whether it inherited the
// file its first argument names: it reads its standard input to the end,
// then looks through every handle (Windows) or descriptor (POSIX) it holds
// for one that stands on that file, and writes one line per such handle, or
// "none", into the file its second argument names.
#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, information) != 0;
}

// Handle values are multiples of 4; an inherited handle keeps its value.
std::string handles_on(const char* name) {
    const HANDLE own = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION target;
    if (own == INVALID_HANDLE_VALUE || !identify(own, &target)) return "cannot identify the file\n";
    std::string found;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        BY_HANDLE_FILE_INFORMATION information;
        if (handle == own || !identify(handle, &information)) continue;
        if (information.dwVolumeSerialNumber == target.dwVolumeSerialNumber &&
            information.nFileIndexHigh == target.nFileIndexHigh &&
            information.nFileIndexLow == target.nFileIndexLow) {
            found += "handle " + std::to_string(value) + "\n";
        }
    }
    return found;
}
#else
std::string handles_on(const char* name) {
    struct stat target;
    if (stat(name, &target) != 0) return "cannot identify the file\n";
    std::string found;
    const long most = sysconf(_SC_OPEN_MAX);
    for (int descriptor = 0; descriptor < (most > 0 && most < 65536 ? most : 65536); ++descriptor) {
        struct stat status;
        if (fstat(descriptor, &status) == 0 && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
            found += "descriptor " + std::to_string(descriptor) + "\n";
        }
    }
    return found;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    const std::string found = handles_on(argv[1]);
    std::FILE* report = std::fopen(argv[2], "w");
    if (report == nullptr) return 1;
    std::fputs(found.empty() ? "none\n" : found.c_str(), report);
    return std::fclose(report) == 0 ? 0 : 1;
}
