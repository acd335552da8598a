// Runs a program as a child process with its standard output and error sent
// to files, for the tests of whole runs and of code that ends the process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
    int exit_code = -1;     // -1 also when the child was killed or never started
    std::string start_failure;  // why the child never started, with the reason; empty once it did
    int signal = 0;         // POSIX: the signal that ended the child, 0 if none
    bool timed_out = false;
    std::string output;     // the bytes of standard output
    std::string error;      // the bytes of standard error
};

// Runs `program` with `arguments` in `directory` (empty: the current one).
// On Windows the words become one command line, quoted where they hold a
// blank or a tab or are empty. A child that cannot be started leaves the
// reason in `start_failure`, and the current test fails saying so.
ProcessResult run_program(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory = {});

// What a child's standard stream is in a run under a real fault. Usual is
// what run_program gives: input from the null device, output and error
// captured in the result. Windows has no file-size limit; its Closed stream
// is no handle at all, and its FullDevice is the one wine reaches as
// Z:\dev\full.
enum class StandardStream { Usual, Closed, FullDevice, PipeWithoutReader };

struct ChildSetup {
    StandardStream input = StandardStream::Usual;
    StandardStream output = StandardStream::Usual;
    StandardStream error = StandardStream::Usual;
    std::optional<long> file_size_limit = std::nullopt;  // the size no file may grow beyond, in bytes; none: no limit
};

// run_program with the child's standard streams and file-size limit as
// `setup` says. On POSIX the broken-pipe and file-size signals are at their
// defaults in the child, whatever the test process does with them. A stream
// that is not Usual leaves its part of the result empty.
ProcessResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& directory, const ChildSetup& setup);

// Fails the current test with the reason when `result` says its child never
// started. run_program calls it wherever it gives up on a start, so that
// such a run shows as what it is instead of as an empty output.
void report_start_failure(const std::filesystem::path& program, const ProcessResult& result);

// From now on in this process, run_program starts `copy` whenever it is
// asked for `program`: the checks run as another user (support/unprivileged.h)
// start the suite's programs from copies that user can reach.
void start_from_copy(const std::filesystem::path& program, const std::filesystem::path& copy);

// The program run_program starts when it is asked for `program`.
std::filesystem::path program_to_start(const std::filesystem::path& program);

// Windows only: runs `program` with exactly `command_line` as its raw line.
// A run that cannot be set up (on POSIX, every one: its processes take an
// argument vector) fails the current test with the reason, as run_program
// does.
ProcessResult run_raw_command_line(const std::filesystem::path& program,
                                   const std::string& command_line,
                                   const std::filesystem::path& directory = {},
                                   const ChildSetup& setup = {});

// Windows only: the same with a UTF-16 line, which may hold what no UTF-8
// text can, such as a lone surrogate. run_raw_command_line hands its line,
// read as UTF-8, to this.
ProcessResult run_wide_command_line(const std::filesystem::path& program,
                                    const std::wstring& command_line,
                                    const std::filesystem::path& directory = {},
                                    const ChildSetup& setup = {});

// POSIX: the words that start `program`: its path alone, or, for one of
// this build's programs under an emulator, the emulator's path first. A
// launcher (env, say) starts one of them with these words; run_program
// starts it with them itself.
std::vector<std::string> program_words(const std::filesystem::path& program);

// POSIX: how a shell command starts one of this build's programs, named by
// `program_word`, a word of the shell ("$0", say): by that word, or under
// an emulator by the emulator's path, quoted, and that word.
std::string shell_start(const std::string& program_word);

// The arguments of a run, each in brackets, for the trace of a failure.
std::string typed(const std::vector<std::string>& arguments);

// The name of an output that feeds the lines to a copy of `program` put
// into `folder`, started there with `arguments`: "PIPE:./copy arguments",
// or with a backslash on Windows.
std::string pipe_to_copy_of(const std::filesystem::path& program, const std::filesystem::path& folder,
                            const std::string& arguments);

// The status a parent sees for a child that ended with exit(status):
// all 32 bits on Windows, the low eight on POSIX.
int reported_exit_status(int status);
