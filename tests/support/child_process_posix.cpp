// Child processes on POSIX: fork, redirect, exec, and a bounded wait.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr auto ChildTimeLimit = std::chrono::seconds(60);

}  // namespace

ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const fs::path& directory) {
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
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        execv(program_name.c_str(), argv.data());
        _exit(127);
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
    result.output = read_file(output_path);
    result.error = read_file(error_path);
    return result;
}

ProcessResult run_raw_command_line(const fs::path&, const std::string&, const fs::path&) {
    // POSIX processes get an argument vector, never a raw line.
    return ProcessResult{};
}

int reported_exit_status(int status) { return status & 0xff; }

void hide_file(const fs::path&) {}
