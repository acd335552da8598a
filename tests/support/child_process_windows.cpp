// Child processes on Windows: CreateProcessW with an exact command line and
// standard handles on files, and a bounded wait. The tests hold their texts
// and paths in UTF-8; every name reaches Windows as UTF-16, so a checkout or
// a file name in any script works whatever the test's own code page is.
#include <windows.h>

#include <gtest/gtest.h>

#include "runtime/composed_command_line.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/utf8_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD ChildTimeLimitMs = 60000;

std::wstring wide_from_utf8(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The system's own wording of an error code, without its line end.
std::string error_text(DWORD code) {
    char* message = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length > 0 ? std::string(message, length) : "no description";
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return "error " + std::to_string(code) + ", " + text;
}

HANDLE open_inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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
HANDLE open_output(StandardStream stream, const fs::path& capture) {
    switch (stream) {
    case StandardStream::Usual: return open_inheritable(capture.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    case StandardStream::FullDevice: return open_inheritable(L"Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
    case StandardStream::PipeWithoutReader: return pipe_without_reader();
    case StandardStream::Closed: return nullptr;  // no handle: the child's GetStdHandle gives null
    }
    return INVALID_HANDLE_VALUE;
}

// Starts the child and waits for it, or says in the result why it could not.
void run_child(const fs::path& program, std::wstring line, const fs::path& directory,
               HANDLE in, HANDLE out, HANDLE err, ProcessResult& result) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring application = program.wstring();
    const std::wstring folder = directory.wstring();
    // CreateProcessW may write to the line, so it is a copy of our own.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        const DWORD error = GetLastError();
        result.start_failure = "CreateProcessW of " + utf8_text(program) + " in " +
                               (folder.empty() ? std::string("the current folder") : utf8_text(directory)) +
                               ": " + error_text(error);
        return;
    }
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

}  // namespace

ProcessResult run_wide_command_line(const fs::path& program, const std::wstring& command_line,
                                    const fs::path& directory, const ChildSetup& setup) {
    ScratchDirectory capture;
    ProcessResult result;
    std::string handle_failure;  // the first standard handle that could not be made, and why
    const auto made = [&](HANDLE handle, const char* stream) {
        if (handle == INVALID_HANDLE_VALUE && handle_failure.empty()) {
            handle_failure = std::string("setting up its standard ") + stream + ": " + error_text(GetLastError());
        }
        return handle;
    };
    HANDLE in = setup.input == StandardStream::Closed
                    ? nullptr
                    : made(open_inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING), "input");
    HANDLE out = made(open_output(setup.output, capture / "stdout"), "output");
    HANDLE err = made(open_output(setup.error, capture / "stderr"), "error");
    const auto close_handles = [&] {
        for (HANDLE handle : {in, out, err}) {
            if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
        }
    };
    if (setup.input != StandardStream::Usual && setup.input != StandardStream::Closed) {
        result.start_failure = "Windows gives a child no other standard input than the null device or none";
    } else if (setup.file_size_limit) {
        result.start_failure = "Windows has no file-size limit";
    } else if (!handle_failure.empty()) {
        result.start_failure = handle_failure;
    } else {
        run_child(program, command_line, directory, in, out, err, result);
    }
    close_handles();
    report_start_failure(program, result);
    if (!result.start_failure.empty()) return result;
    result.output = read_file(capture / "stdout");
    result.error = read_file(capture / "stderr");
    return result;
}

ProcessResult run_raw_command_line(const fs::path& program, const std::string& command_line,
                                   const fs::path& directory, const ChildSetup& setup) {
    return run_wide_command_line(program, wide_from_utf8(command_line), directory, setup);
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const ChildSetup& setup) {
    const std::string name = utf8_text(program.filename());
    std::vector<const char*> words{name.c_str()};
    for (const std::string& word : arguments) words.push_back(word.c_str());
    const std::string line(compose_command_line(static_cast<int>(words.size()), words.data()).line.view());
    return run_raw_command_line(program, line, directory, setup);
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory) {
    return run_program(program, arguments, directory, ChildSetup{});
}

int reported_exit_status(int status) { return status; }
