// Child processes on Windows: CreateProcessA with an exact command line and
// standard handles on files, and a bounded wait.
#include <windows.h>

#include "runtime/posix_command_line.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD ChildTimeLimitMs = 60000;

HANDLE open_inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The writing end of a pipe whose reading end is closed already.
HANDLE pipe_without_reader() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0)) return INVALID_HANDLE_VALUE;
    CloseHandle(reader);
    return writer;
}

// A handle for an output stream of the child; `capture` receives a Usual one.
HANDLE open_output(Stream stream, const fs::path& capture) {
    switch (stream) {
    case Stream::Usual: return open_inheritable(capture, GENERIC_WRITE, CREATE_ALWAYS);
    case Stream::FullDevice: return open_inheritable("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
    case Stream::PipeWithoutReader: return pipe_without_reader();
    case Stream::Closed: return nullptr;  // no handle: the child's GetStdHandle gives null
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

ProcessResult run_raw_command_line(const fs::path& program, const std::string& command_line,
                                   const fs::path& directory, const ChildSetup& setup) {
    ScratchDirectory capture;
    ProcessResult result;
    HANDLE in = setup.input == Stream::Closed ? nullptr : open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = open_output(setup.output, capture / "stdout");
    HANDLE err = open_output(setup.error, capture / "stderr");
    const auto close_handles = [&] {
        for (HANDLE handle : {in, out, err}) {
            if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
        }
    };
    if ((setup.input != Stream::Usual && setup.input != Stream::Closed) || setup.file_size_limit != 0 ||
        out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        close_handles();
        return result;  // a setup Windows cannot make: exit code -1
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string line = command_line;  // CreateProcessA may write to it
    const std::string application = program.string();
    const std::string folder = directory.string();
    const BOOL started =
        CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    close_handles();
    if (started) {
        if (WaitForSingleObject(process.hProcess, ChildTimeLimitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            result.timed_out = true;
        } else {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            result.exit_code = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    result.output = read_file(capture / "stdout");
    result.error = read_file(capture / "stderr");
    return result;
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const ChildSetup& setup) {
    const std::string name = program.filename().string();
    std::vector<const char*> words{name.c_str()};
    for (const std::string& word : arguments) words.push_back(word.c_str());
    const std::string line = compose_command_line(static_cast<int>(words.size()), words.data());
    return run_raw_command_line(program, line, directory, setup);
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory) {
    return run_program(program, arguments, directory, ChildSetup{});
}

int reported_exit_status(int status) { return status; }

void hide_file(const fs::path& path) {
    SetFileAttributesA(path.string().c_str(), GetFileAttributesA(path.string().c_str()) | FILE_ATTRIBUTE_HIDDEN);
}
