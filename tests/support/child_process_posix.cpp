// Child processes on POSIX: fork, set up the standard descriptors, exec, and
// a bounded wait.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr auto ChildTimeLimit = std::chrono::seconds(60);

// A descriptor open on what `stream` stands for; -1 when that fails.
int open_stream(int descriptor, Stream stream, const std::string& capture) {
    switch (stream) {
    case Stream::Usual:
        if (descriptor == STDIN_FILENO) return open("/dev/null", O_RDONLY);
        return open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    case Stream::FullDevice:
        return open("/dev/full", O_WRONLY);
    case Stream::PipeWithoutReader: {
        int ends[2];
        if (pipe(ends) != 0) return -1;
        close(ends[0]);  // nobody holds a reading end now
        return ends[1];
    }
    case Stream::Closed:
        break;
    }
    return -1;
}

// Puts `stream` on `descriptor`, in the child.
bool set_up_descriptor(int descriptor, Stream stream, const std::string& capture) {
    if (stream == Stream::Closed) return close(descriptor) == 0 || errno == EBADF;
    const int opened = open_stream(descriptor, stream, capture);
    if (opened < 0) return false;
    if (opened == descriptor) return true;
    const bool moved = dup2(opened, descriptor) == descriptor;
    close(opened);
    return moved;
}

bool limit_file_size(long bytes) {
    if (bytes == 0) return true;
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Everything between fork and exec; the child never returns from here.
[[noreturn]] void start_child(const std::string& program, std::vector<char*>& argv, const fs::path& directory,
                              const ChildSetup& setup, const std::string& output_path,
                              const std::string& error_path) {
    const bool ready = set_up_descriptor(STDIN_FILENO, setup.input, "") &&
                       set_up_descriptor(STDOUT_FILENO, setup.output, output_path) &&
                       set_up_descriptor(STDERR_FILENO, setup.error, error_path) &&
                       signal(SIGPIPE, SIG_DFL) != SIG_ERR && signal(SIGXFSZ, SIG_DFL) != SIG_ERR &&
                       limit_file_size(setup.file_size_limit) &&
                       (directory.empty() || chdir(directory.c_str()) == 0);
    if (!ready) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory, const ChildSetup& setup) {
    ScratchDirectory capture;
    const std::string output_path = capture / "stdout";
    const std::string error_path = capture / "stderr";

    std::vector<char*> argv;
    std::string program_name = program.string();
    argv.push_back(program_name.data());
    std::vector<std::string> words = arguments;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    ProcessResult result;
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) start_child(program_name, argv, directory, setup, output_path, error_path);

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

ProcessResult run_raw_command_line(const fs::path&, const std::string&, const fs::path&, const ChildSetup&) {
    // POSIX processes get an argument vector, never a raw line.
    return ProcessResult{};
}

int reported_exit_status(int status) { return status & 0xff; }

void hide_file(const fs::path&) {}
