#include "support/fault_injection.h"

#include <string_view>

#include "runtime/platform.h"

namespace {

struct Plan {
    Platform real{};  // the table as it was before the injector
    int fail_at = 0;
    FaultMode mode = FaultMode::Once;
    std::string only;
    int calls = 0;
    std::vector<std::string> failed;
};

Plan plan;

// Counts a call of `entry` and says whether it is to fail. Storage is
// counted only when asked for by name: without it a run is no I/O run.
bool fails(const char* entry) {
    const bool counted = plan.only.empty() ? std::string_view(entry) != "allocate" : plan.only == entry;
    if (!counted) return false;
    ++plan.calls;
    const bool fail = plan.fail_at > 0 &&
                      (plan.mode == FaultMode::Once ? plan.calls == plan.fail_at : plan.calls >= plan.fail_at);
    if (fail) plan.failed.emplace_back(entry);
    return fail;
}

// Each stand-in fails the way its platform call does.
void* allocate(std::size_t size) { return fails("allocate") ? nullptr : plan.real.allocate(size); }

bool write_console(ConsoleHandle handle, const void* bytes, std::uint32_t count, std::uint32_t* written) {
    if (fails("write_console")) {
        *written = 0;
        return false;
    }
    return plan.real.write_console(handle, bytes, count, written);
}

std::FILE* open_existing_file(const char* name, FileAccess access, FileForm form) {
    return fails("open_existing_file") ? nullptr : plan.real.open_existing_file(name, access, form);
}
std::FILE* create_missing_file(const char* name, FileAccess access, FileForm form) {
    return fails("create_missing_file") ? nullptr : plan.real.create_missing_file(name, access, form);
}
bool identify_file(std::FILE* stream, FileIdentity* identity) {
    return fails("identify_file") ? false : plan.real.identify_file(stream, identity);
}
bool empty_regular_file(std::FILE* stream) {
    return fails("empty_regular_file") ? false : plan.real.empty_regular_file(stream);
}
int set_buffer(std::FILE* stream, std::size_t size) {
    return fails("set_buffer") ? -1 : plan.real.set_buffer(stream, size);
}
int seek(std::FILE* stream, long offset) { return fails("seek") ? -1 : plan.real.seek(stream, offset); }
std::ptrdiff_t read_stream(void* bytes, std::size_t count, std::FILE* stream) {
    return fails("read_stream") ? -1 : plan.real.read_stream(bytes, count, stream);
}
std::size_t write_stream(const void* bytes, std::size_t count, std::FILE* stream) {
    return fails("write_stream") ? 0 : plan.real.write_stream(bytes, count, stream);
}
int flush(std::FILE* stream) { return fails("flush") ? -1 : plan.real.flush(stream); }
// A stream is released even by a close that fails.
int close_file(std::FILE* stream) {
    const bool fail = fails("close_file");
    const int result = plan.real.close_file(stream);
    return fail ? -1 : result;
}
std::FILE* open_pipe(const char* command) { return fails("open_pipe") ? nullptr : plan.real.open_pipe(command); }
int close_pipe(std::FILE* stream) {
    const bool fail = fails("close_pipe");
    const int result = plan.real.close_pipe(stream);
    return fail ? -1 : result;
}

std::intptr_t find_first(const char* pattern, FoundEntry* entry) {
    return fails("find_first") ? -1 : plan.real.find_first(pattern, entry);
}
int find_next(std::intptr_t search, FoundEntry* entry) {
    return fails("find_next") ? -1 : plan.real.find_next(search, entry);
}
int find_close(std::intptr_t search) {
    const bool fail = fails("find_close");
    const int result = plan.real.find_close(search);
    return fail ? -1 : result;
}

}  // namespace

FaultInjector::FaultInjector(int fail_at, FaultMode mode, std::string only) {
    plan = Plan{platform, fail_at, mode, std::move(only), 0, {}};
    platform.allocate = allocate;
    platform.write_console = write_console;
    platform.open_existing_file = open_existing_file;
    platform.create_missing_file = create_missing_file;
    platform.identify_file = identify_file;
    platform.empty_regular_file = empty_regular_file;
    platform.set_buffer = set_buffer;
    platform.seek = seek;
    platform.read_stream = read_stream;
    platform.write_stream = write_stream;
    platform.flush = flush;
    platform.close_file = close_file;
    platform.open_pipe = open_pipe;
    platform.close_pipe = close_pipe;
    platform.find_first = find_first;
    platform.find_next = find_next;
    platform.find_close = find_close;
}

FaultInjector::~FaultInjector() { platform = plan.real; }

int FaultInjector::calls() { return plan.calls; }
std::vector<std::string> FaultInjector::failed_calls() { return plan.failed; }
