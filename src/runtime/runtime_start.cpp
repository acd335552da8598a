// The start of the runtime layer: each part of it starts from nothing.
#include "runtime/runtime_start.h"

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/failure_record.h"

void runtime_start() {
    clear_channel_table();
    clear_end_run_flushes();
    clear_failure_record();
    start_console();
}
