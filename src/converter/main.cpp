// The process entry: ready the process, start the runtime layer, then hand
// over to the converter.
#include "converter/converter.h"
#include "runtime/process_start.h"
#include "runtime/runtime_start.h"

int main(int argc, char** argv) {
    prepare_process(argc, argv, LastArgumentRead);
    runtime_start();
    converter_main();
}
