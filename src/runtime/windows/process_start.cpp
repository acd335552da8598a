// The Windows process start: the command line is read as typed, in UTF-16,
// and carried into the active code page, and an argument that the code page
// could not carry is refused before anything of the run happens.
#include "runtime/process_start.h"

#include <utility>

#include "runtime/argument_refusal.h"
#include "runtime/code_page_check.h"
#include "runtime/command_line.h"
#include "runtime/lasting.h"
#include "runtime/platform.h"
#include "runtime/platform_c_library.h"
#include "runtime/program_name.h"
#include "runtime/windows/process_start.h"

namespace {

// The command line lives to the end of the run; empty before prepare_process.
Lasting<Text> carried_command_line;

}  // namespace

std::string_view windows_command_line() { return carried_command_line.get().view(); }

void prepare_process(int, char**, int arguments_read) {
    Text carried;
    if (!carry_command_line(carried)) {
        Text line(ErrorLinePrefix, "cannot convert the command line into code page ");
        append_decimal(line, platform.active_code_page());
        c_library::refuse_to_start(line.append('\n').c_str());
    }
    carried_command_line.get() = std::move(carried);
    const int uncarried = first_argument_the_code_page_cannot_carry(arguments_read);
    if (uncarried != 0) c_library::refuse_to_start(uncarried_argument_line(uncarried).c_str());
    // "%OUT%"\ball.asm, with OUT=gen, would name the file gen and leave
    // \ball.asm to a later argument: the user meant gen\ball.asm, which
    // these rules cannot give.
    const char16_t* typed = platform.wide_command_line();
    const int split_inside = first_quote_closing_inside_a_word(typed, arguments_read);
    if (split_inside != 0) {
        c_library::refuse_to_start(
            uncarried_argument_line(split_inside, typed_word(typed, split_inside), QuoteInsideAWordReason).c_str());
    }
}
