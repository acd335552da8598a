// The process entry: start the runtime layer, then hand over to the converter.
#include "converter/converter.h"
#include "runtime/console.h"
#include "runtime/platform.h"

int main(int argc, char** argv) {
    start_process(argc, argv);
    runtime_start();
    converter_main();
}
