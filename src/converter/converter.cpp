#include "converter/converter.h"

#include "runtime/channels.h"
#include "runtime/command_line.h"
#include "runtime/console.h"
#include "runtime/errors.h"

#ifndef GLYPHFORM_VERSION
// Must be a string literal, since the banner joins it to the literals beside it.
#define GLYPHFORM_VERSION "0.0.0"
#endif

namespace {

void print_lines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) print_text(0, line, true);
}

void print_banner() {
    print_lines({
        "Simple raw sprite data to ACME compatible data converter.",
        "glyphform " GLYPHFORM_VERSION ", MIT licence",
        "",
        "",
    });
}

void print_usage() {
    print_lines({
        "Usage:",
        "glyphform filename [-o output]",
        "",
        "filename is the raw sprite data to convert to ACME compatible data code",
        "-o output (optional) will create a file called output with the ACME data code",
        "",
        "Open the resulting file named filename.out or the name you provided with -o",
        "in your favorite editor and copy_n_paste into your sourcecode.",
    });
}

}  // namespace

// `-o out` has -o first and no third argument, so it shows the usage; `-o out x` has a third and
// goes on to the conversion. -h counts only as the whole argument string: in `-h x` it is an input
// name.
bool shows_usage(std::string_view whole, std::string_view first, std::string_view third) {
    return ((whole.empty() || first == "-o") && third.empty()) || whole == "-h";
}

void converter_main() {
    set_error_trap(fatal_error_trap);
    print_banner();
    if (shows_usage(argument_text(-1).view(), argument_text(1).view(), argument_text(3).view())) {
        print_usage();
        end_run(0);
    }
    conversion_run();
}

// The run has failed for good; scripts and makefiles see it in the status,
// and the user reads why on standard error.
void fatal_error_trap() {
    print_lines({
        "Fatal error occured!",
        "Check your command line.",
        "If that dosnt help check your disk space.",
        "If all fails contact me!",
    });
    // The output keeps what it held before the run; the line tells of a new
    // file that could not be removed.
    discard_unfinished_outputs();
    write_error_line(why_the_run_failed().view(), the_input_file().view());
    end_run(1);
}
