// Child processes on POSIX: fork, set up the standard descriptors, exec, and
// a bounded wait. A child that cannot get as far as its program says why
// through a pipe that the exec closes.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/child_process.h"
#include "support/emulator.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr auto ChildTimeLimit = std::chrono::seconds(60);

// A descriptor open on what `stream` stands for; -1 when that fails.
int open_stream(int descriptor, StandardStream stream, const std::string& capture) {
    switch (stream) {
    case StandardStream::Usual:
        if (descriptor == STDIN_FILENO) return open("/dev/null", O_RDONLY);
        return open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    case StandardStream::FullDevice:
        return open("/dev/full", O_WRONLY);
    case StandardStream::PipeWithoutReader: {
        int ends[2];
        if (pipe(ends) != 0) return -1;
        close(ends[0]);  // nobody holds a reading end now
        return ends[1];
    }
    case StandardStream::Closed:
        break;
    }
    return -1;
}

// Puts `stream` on `descriptor`, in the child.
bool set_up_descriptor(int descriptor, StandardStream stream, const std::string& capture) {
    if (stream == StandardStream::Closed) return close(descriptor) == 0 || errno == EBADF;
    const int opened = open_stream(descriptor, stream, capture);
    if (opened < 0) return false;
    if (opened == descriptor) return true;
    const bool moved = dup2(opened, descriptor) == descriptor;
    close(opened);
    return moved;
}

bool limit_file_size(const std::optional<long>& bytes) {
    if (!bytes) return true;
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = static_cast<rlim_t>(*bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The steps between fork and exec, in order. A child that fails one sends
// the step and its errno to the parent and exits; the parent words it.
enum class StartStep { Input, Output, Error, Signals, FileSizeLimit, Directory, Exec };

struct StartReport {
    StartStep step;
    int error;
};

std::string describe(const StartReport& report, const std::string& program, const fs::path& directory) {
    std::string what;
    switch (report.step) {
    case StartStep::Input: what = "setting up its standard input"; break;
    case StartStep::Output: what = "setting up its standard output"; break;
    case StartStep::Error: what = "setting up its standard error"; break;
    case StartStep::Signals: what = "restoring the default signal actions"; break;
    case StartStep::FileSizeLimit: what = "setting its file-size limit"; break;
    case StartStep::Directory: what = "changing to " + directory.string(); break;
    case StartStep::Exec: what = "executing " + program; break;
    }
    return what + ": " + std::strerror(report.error);
}

// Sends the failed step and errno down `report_pipe` and exits. Nothing is
// left to do if even the write fails: the parent then sees a child that
// exited at once with status 127.
[[noreturn]] void fail_start(int report_pipe, StartStep step) {
    const StartReport report{step, errno};
    [[maybe_unused]] const ssize_t sent = write(report_pipe, &report, sizeof report);
    _exit(127);
}

// Everything between fork and exec; the child never returns from here. A
// failure goes down `report_pipe`, whose end closes itself at the exec.
[[noreturn]] void start_child(std::vector<char*>& argv, const fs::path& directory,
                              const ChildSetup& setup, const std::string& output_path,
                              const std::string& error_path, int report_pipe) {
    if (!set_up_descriptor(STDIN_FILENO, setup.input, "")) fail_start(report_pipe, StartStep::Input);
    if (!set_up_descriptor(STDOUT_FILENO, setup.output, output_path)) fail_start(report_pipe, StartStep::Output);
    if (!set_up_descriptor(STDERR_FILENO, setup.error, error_path)) fail_start(report_pipe, StartStep::Error);
    if (signal(SIGPIPE, SIG_DFL) == SIG_ERR || signal(SIGXFSZ, SIG_DFL) == SIG_ERR) {
        fail_start(report_pipe, StartStep::Signals);
    }
    if (!limit_file_size(setup.file_size_limit)) fail_start(report_pipe, StartStep::FileSizeLimit);
    if (!directory.empty() && chdir(directory.c_str()) != 0) fail_start(report_pipe, StartStep::Directory);
    execv(argv[0], argv.data());
    fail_start(report_pipe, StartStep::Exec);
}

// Waits until the child has executed its program (the report pipe closes
// empty) or has said why it could not.
bool child_started(int report_pipe, StartReport& report) {
    ssize_t got;
    do {
        got = read(report_pipe, &report, sizeof report);
    } while (got < 0 && errno == EINTR);
    close(report_pipe);
    return got != static_cast<ssize_t>(sizeof report);
}

// The bytes of an ELF header that say which machine a program is made for
// (its class, byte order and machine); empty for a file that is no ELF
// program or cannot be read.
std::string machine_of(const char* program) {
    const int file = open(program, O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    char header[20];
    const bool read_whole = read(file, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    close(file);
    if (!read_whole || std::memcmp(header, "\177ELF", 4) != 0) return {};
    return {header[4], header[5], header[18], header[19]};
}

// This test program's own machine, read as it starts: a check run as
// another user may not read the program's folder any more.
const std::string OwnMachine = machine_of("/proc/self/exe");

// The result of a child that never started, reported in the current test.
ProcessResult not_started(const fs::path& program, const std::string& reason) {
    ProcessResult result;
    result.start_failure = reason;
    report_start_failure(program, result);
    return result;
}

}  // namespace

// A program made for the machine that the emulator runs this test program
// on goes through the emulator too, as the system would send it there if
// the emulator were registered with it for such programs.
std::vector<std::string> program_words(const fs::path& program) {
    const bool emulated = TestEmulator != nullptr && !OwnMachine.empty() && machine_of(program.c_str()) == OwnMachine;
    if (emulated) return {TestEmulator, program.string()};
    return {program.string()};
}

std::string shell_start(const std::string& program_word) {
    if (TestEmulator == nullptr) return program_word;
    std::string quoted = "'";
    for (const char* c = TestEmulator; *c != '\0'; ++c) quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    return quoted + "' " + program_word;
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const ChildSetup& setup) {
    ScratchDirectory capture;
    const std::string output_path = capture / "stdout";
    const std::string error_path = capture / "stderr";

    std::vector<char*> argv;
    std::vector<std::string> words = program_words(program_to_start(program));
    const std::string program_name = words.back();
    words.insert(words.end(), arguments.begin(), arguments.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProcessResult result;
    int report_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0) {
        return not_started(program, std::string("making a pipe for its start: ") + std::strerror(errno));
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report_pipe[0]);
        start_child(argv, directory, setup, output_path, error_path, report_pipe[1]);
    }
    const int fork_error = errno;
    close(report_pipe[1]);
    if (child < 0) {
        close(report_pipe[0]);
        return not_started(program, std::string("fork: ") + std::strerror(fork_error));
    }
    StartReport report{};
    if (!child_started(report_pipe[0], report)) {
        waitpid(child, nullptr, 0);
        return not_started(program, describe(report, program_name, directory));
    }

    const auto deadline = std::chrono::steady_clock::now() + ChildTimeLimit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (!result.timed_out && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.output = read_file(output_path);
    result.error = read_file(error_path);
    return result;
}

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory) {
    return run_program(program, arguments, directory, ChildSetup{});
}

ProcessResult run_raw_command_line(const fs::path& program, const std::string&, const fs::path&, const ChildSetup&) {
    return not_started(program, "a POSIX process takes an argument vector, never a raw command line");
}

int reported_exit_status(int status) { return status & 0xff; }
