#include "support/fault_injection.h"

#include <cerrno>
#include <string_view>
#include <type_traits>

#include "runtime/platform.h"
#include "support/platform_override.h"

// Every entry of the platform table, each once, and how its stand-in fails:
// - FAILS(entry, error): the call fails instead of being made;
// - RELEASES(entry, error): the call is made, so that what it releases is
//   released, and then reported failed;
// - PASSES(entry): never failed, for calls that cannot fail or whose
//   failure is no failure of theirs (a pure function, the exit, a query).
// A call whose result carries the platform's reason carries `error` as the
// C library's errno value, as the platform would; 0 is a call that gives no
// reason. A new entry missing here stops the build (see the count below).
#define PLATFORM_ENTRIES(FAILS, RELEASES, PASSES)      \
    PASSES(command_line)                               \
    FAILS(allocate, ENOMEM)                            \
    PASSES(release)                                    \
    FAILS(register_exit_hook, 0)                       \
    PASSES(exit_process)                               \
    PASSES(print_report)                               \
    PASSES(standard_output)                            \
    PASSES(standard_error)                             \
    FAILS(write_console, EPIPE)                        \
    FAILS(screen_buffer_info, 0)                       \
    PASSES(largest_window_rows) /* a size: 0 rows */   \
    FAILS(get_console_mode, 0)                         \
    FAILS(set_console_mode, 0)                         \
    FAILS(open_existing_file, EACCES)                  \
    FAILS(create_missing_file, EACCES)                 \
    FAILS(identify_file, EIO)                          \
    FAILS(identify_name, EIO)                          \
    FAILS(link_target, EACCES)                         \
    FAILS(create_new_file, EACCES)                     \
    FAILS(set_rights, EPERM)                           \
    FAILS(replace_name, EACCES)                        \
    FAILS(file_index, 0)                               \
    FAILS(remove_name, EACCES)                         \
    PASSES(unique_seed)                                \
    PASSES(catch_interruptions)                        \
    PASSES(hold_interruptions)                         \
    PASSES(release_interruptions)                      \
    FAILS(set_buffer, 0)                               \
    FAILS(seek, EINVAL)                                \
    FAILS(seek_in_place, EINVAL)                       \
    FAILS(read_stream, EIO)                            \
    FAILS(write_stream, EIO)                           \
    FAILS(flush, ENOSPC)                               \
    RELEASES(close_file, EIO)                          \
    FAILS(open_pipe, EMFILE)                           \
    RELEASES(close_pipe, ECHILD)                       \
    PASSES(standard_output_stream)                     \
    PASSES(standard_error_stream)                      \
    PASSES(describe_reason)                            \
    PASSES(compare_ignoring_case)                      \
    PASSES(compare_prefix_ignoring_case)               \
    PASSES(use_native_separators)                      \
    FAILS(find_first, 0)                               \
    FAILS(find_next, 0)                                \
    RELEASES(find_close, 0)                            \
    PASSES(active_code_page)                           \
    PASSES(wide_command_line)                          \
    FAILS(to_wide, 0)                                  \
    FAILS(from_wide, 0)                                \
    FAILS(write_console_wide, EPIPE)

namespace {

#define COUNT_ENTRY(entry, ...) +1
constexpr int EntryCount = 0 PLATFORM_ENTRIES(COUNT_ENTRY, COUNT_ENTRY, COUNT_ENTRY);
#undef COUNT_ENTRY
static_assert(sizeof(Platform) == EntryCount * sizeof(void (*)()),
              "every entry of the platform table is named once in PLATFORM_ENTRIES");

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

// What a call of each result type gives when it fails.
template <typename Result>
Result failed_result(int error) {
    const Reason reason = error != 0 ? Reason{ReasonSource::CLibrary, error} : Reason{};
    if constexpr (std::is_same_v<Result, Opened>) {
        return {nullptr, reason};
    } else if constexpr (std::is_same_v<Result, Outcome>) {
        return {false, reason};
    } else if constexpr (std::is_same_v<Result, FileLook>) {
        return {false, {}, reason};
    } else if constexpr (std::is_same_v<Result, NameLook>) {
        return {false, false, {}, 0, reason};
    } else if constexpr (std::is_same_v<Result, ReadResult>) {
        return {0, Reason{ReasonSource::CLibrary, error}};  // a failed read always has a reason
    } else if constexpr (std::is_same_v<Result, WriteResult>) {
        return {WriteOutcome::Failed, reason};
    } else if constexpr (std::is_same_v<Result, CommandEnd>) {
        return {false, 0, reason};  // its end could not be had
    } else if constexpr (std::is_same_v<Result, bool>) {
        return false;
    } else if constexpr (std::is_pointer_v<Result>) {
        return nullptr;
    } else if constexpr (std::is_unsigned_v<Result>) {
        return 0;  // no units converted
    } else {
        return -1;  // the C library's failure: a hook not registered, no search, no buffer
    }
}

struct EntryFault {
    const char* name;
    int error;
    bool releases;  // the real call is made all the same
};

template <typename Entry>
struct StandIn;

template <typename Result, typename... Arguments>
struct StandIn<Result (*)(Arguments...)> {
    using Entry = Result (*)(Arguments...);

    template <Entry Platform::*member, const EntryFault* fault>
    static Result call(Arguments... arguments) {
        const bool fail = fails(fault->name);
        if (fail && !fault->releases) return failed_result<Result>(fault->error);
        if constexpr (std::is_void_v<Result>) {
            (plan.real.*member)(arguments...);
        } else {
            Result result = (plan.real.*member)(arguments...);
            return fail ? failed_result<Result>(fault->error) : result;
        }
    }
};

#define DESCRIBE_FAULT(entry, error) constexpr EntryFault entry##_fault{#entry, error, false};
#define DESCRIBE_RELEASE(entry, error) constexpr EntryFault entry##_fault{#entry, error, true};
#define NO_FAULT(entry)
PLATFORM_ENTRIES(DESCRIBE_FAULT, DESCRIBE_RELEASE, NO_FAULT)
#undef DESCRIBE_FAULT
#undef DESCRIBE_RELEASE

}  // namespace

// One swap for each entry that can fail; each puts its entry back when the
// injector ends.
struct FaultInjector::StandIns {
#define SWAP(entry, error)                                                     \
    PlatformOverride<decltype(Platform::entry)> entry{                         \
        &Platform::entry,                                                      \
        &StandIn<decltype(Platform::entry)>::call<&Platform::entry, &entry##_fault>};
    PLATFORM_ENTRIES(SWAP, SWAP, NO_FAULT)
#undef SWAP
};

FaultInjector::FaultInjector(int fail_at, FaultMode mode, std::string only) {
    plan = Plan{platform, fail_at, mode, std::move(only), 0, {}};
    stand_ins_ = std::make_unique<StandIns>();
}

FaultInjector::~FaultInjector() = default;

int FaultInjector::calls() { return plan.calls; }
std::vector<std::string> FaultInjector::failed_calls() { return plan.failed; }
