// A program for the tests of code that ends the process. Its first argument
// names what it does:
//   raise CODE          raise_error with no trap registered
//   trap CODE           raise_error with a trap that prints last_error()
//   exit-open FILE TEXT  print TEXT to an Output channel on FILE, then end_run(0)
//   exit-hook FILE TEXT  as exit-open, after a failing first open; tells how often
//                        the exit hook was registered and reports each file close
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/platform.h"

namespace {

[[noreturn]] void reporting_trap() {
    const std::string line = "trap: last_error " + std::to_string(last_error());
    print_text(0, line, true);
    end_run(7);
}

int registrations = 0;
int (*registered_by_platform)(void (*)()) = nullptr;
int (*closed_by_platform)(std::FILE*) = nullptr;

int counting_register_exit_hook(void (*hook)()) {
    ++registrations;
    return registered_by_platform(hook);
}

int reporting_close_file(std::FILE* stream) {
    print_text(0, "closed", true);
    return closed_by_platform(stream);
}

}  // namespace

int main(int argc, char** argv) {
    start_process(argc, argv);
    runtime_start();
    if (argc < 2) return 100;
    const std::string action = argv[1];
    if (action == "raise" && argc == 3) {
        print_text(0, "before", true);
        raise_error(std::atoi(argv[2]));
    }
    if (action == "trap" && argc == 3) {
        set_error_trap(reporting_trap);
        print_text(0, "before", true);
        raise_error(std::atoi(argv[2]));
    }
    if (action == "exit-open" && argc == 4) {
        if (open_channel(1, argv[2], Output) != NoError) return 101;
        print_text(1, argv[3], true);
        end_run(0);
    }
    if (action == "exit-hook" && argc == 4) {
        registered_by_platform = platform.register_exit_hook;
        platform.register_exit_hook = counting_register_exit_hook;
        closed_by_platform = platform.close_file;
        platform.close_file = reporting_close_file;
        if (open_channel(1, "", Output) != IllegalFunctionCall) return 102;
        if (open_channel(1, argv[2], Output) != NoError) return 101;
        print_text(1, argv[3], true);
        print_text(0, "registrations " + std::to_string(registrations), true);
        end_run(0);
    }
    return 100;
}
