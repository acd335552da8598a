// The Windows process start: Windows reads its own command line, so the
// argument vector is not needed, but an argument that the code page could not
// carry is refused before anything of the run happens.
#include "runtime/process_start.h"

#include "runtime/code_page_check.h"
#include "runtime/platform_c_library.h"

void prepare_process(int, char**, int arguments_read) {
    const int uncarried = first_argument_the_code_page_cannot_carry(arguments_read);
    if (uncarried != 0) c_library::refuse_to_start(uncarried_argument_line(uncarried).c_str());
}
