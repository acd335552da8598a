// Opening a file channel: the order of the attempts in Binary, the input's
// open of only a regular file that is there, Output's replacing, and what
// is refused before any attempt (a channel number outside the table, an
// open channel, an empty name, an unknown mode, no storage for the name).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/channel_fakes.h"
#include "support/platform_override.h"

#ifdef _WIN32
#include <io.h>

#include "runtime/windows/streams.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/posix/streams.h"
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// What happens to a name just before its first open, as a race would have
// it between a lookup and the open.
enum class Swap { None, Vanish, TurnIntoAFifo, TurnIntoAFolder };

// State of this file's fakes; reset before every test.
struct OpenFakes {
    Swap swap_before_open = Swap::None;
    bool unidentifiable = false;  // the platform cannot tell what a stream stands on
    std::string appearing_bytes;  // a file of the name appears before its creation
    int looks_as_a_device = 0;    // this many looks at a name take a regular file for a device
    std::vector<std::size_t> buffer_sizes;
};
OpenFakes open_fakes;

Opened open_existing_refusing_read_write(const char* name, FileAccess access, FileForm form) {
    if (access == FileAccess::ReadWrite) return {nullptr, {ReasonSource::CLibrary, EACCES}};
    return real.open_existing_file(name, access, form);
}
Opened create_missing_as_the_name_appears(const char* name, FileAccess access, FileForm form) {
    if (!open_fakes.appearing_bytes.empty()) write_file(name, std::exchange(open_fakes.appearing_bytes, {}));
    return recording_create_missing(name, access, form);
}
// As if the name led to a device at the look and to a regular file by the
// open that follows.
NameLook identify_name_as_a_device(const char* name) {
    NameLook look = recording_identify_name(name);
    if (open_fakes.looks_as_a_device > 0 && look.identified && !look.link) {
        --open_fakes.looks_as_a_device;
        look.identity.kind = FileKind::Other;
    }
    return look;
}
Opened open_existing_after_a_swap(const char* name, FileAccess access, FileForm form) {
    const Swap swap = std::exchange(open_fakes.swap_before_open, Swap::None);
    if (swap != Swap::None) fs::remove(name);
#ifndef _WIN32
    if (swap == Swap::TurnIntoAFifo) {
        EXPECT_EQ(mkfifo(name, 0600), 0);
    }
#endif
    if (swap == Swap::TurnIntoAFolder) fs::create_directory(name);
    return recording_open_existing(name, access, form);
}
FileLook identify_unless_unidentifiable(Stream* stream) {
    if (open_fakes.unidentifiable) return {false, {}, {ReasonSource::CLibrary, EIO}};
    return real.identify_file(stream);
}
int recording_set_buffer(Stream* stream, std::size_t size) {
    open_fakes.buffer_sizes.push_back(size);
    return real.set_buffer(stream, size);
}

// Writes below the stream, straight to its descriptor; negative on failure.
int write_descriptor(Stream* stream, const char* bytes, unsigned count) {
#ifdef _WIN32
    return _write(_fileno(file_of(stream)), bytes, count);
#else
    return static_cast<int>(::write(stream->descriptor, bytes, count));
#endif
}

class ChannelOpen : public Channels {
protected:
    void SetUp() override {
        Channels::SetUp();
        open_fakes = OpenFakes{};
    }
};

// Creating is exclusive, so the order is safe: a file that refuses reading
// and writing is there, its creation fails, and it is read alone.
TEST_F(ChannelOpen, BinaryOpensReadWriteThenCreatesThenReadsOnly) {
    struct Case {
        const char* name;
        bool exists;
        bool read_only;
        std::vector<std::string> modes;
        std::string first_byte;
    };
    const Case cases[] = {
        {"writable", true, false, {"existing read-write"}, "A"},
        {"missing", false, false, {"existing read-write", "create read-write"}, "\0"s},
        {"read-only", true, true, {"existing read-write", "create read-write", "existing read"}, "A"},
    };
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = path(c.name);
        if (c.exists) write_file(name, "AB");
        if (c.read_only) fs::permissions(name, fs::perms::owner_read, fs::perm_options::replace);
        fakes.opened_modes.clear();
        fakes.read_only_files = c.read_only;  // writing refused as for an ordinary user, root too
        ASSERT_EQ(open_channel(1, name, Binary), NoError);
        EXPECT_EQ(last_error(), NoError);
        EXPECT_EQ(fakes.opened_modes, c.modes);
        EXPECT_EQ(read_bytes(1, 1), c.first_byte);
        EXPECT_EQ(close_channel(1), NoError);
        EXPECT_EQ(read_file(name), c.exists ? "AB" : "");
        EXPECT_TRUE(fs::exists(name));
    }
}

// Creating is no fallback for a file that is there: an input that refused
// reading and writing, or one that appeared just before its creation, is
// read, not lost.
TEST_F(ChannelOpen, BinaryNeverEmptiesAFileThatIsThere) {
    struct Case {
        const char* what;
        std::string before;  // the file before the open; empty: none
        std::string appears;  // the file that appears just before the creation; empty: none
        std::string second_byte;
        std::string after;
    };
    const Case cases[] = {
        {"a file that refused reading and writing", "AB", "", "B", "AB"},
        {"a file that appeared before its creation", "", "SAVED", "A", "SAVED"},
    };
    PlatformOverride open(&Platform::open_existing_file, open_existing_refusing_read_write);
    PlatformOverride create(&Platform::create_missing_file, create_missing_as_the_name_appears);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("ball.raw");
        fs::remove(name);
        if (!c.before.empty()) write_file(name, c.before);
        open_fakes.appearing_bytes = c.appears;
        ASSERT_EQ(open_channel(1, name, Binary), NoError);
        EXPECT_EQ(read_bytes(1, 2), c.second_byte);
        EXPECT_EQ(close_channel(1), NoError);
        EXPECT_EQ(read_file(name), c.after);
    }
}

// Reading alone means that nothing can write the file through the stream,
// not even below it, where root (or wine run by root) would be let through
// the read-only bit.
TEST_F(ChannelOpen, ReadOnlyOpenCannotWriteTheFile) {
    write_file(path("input"), "INPUT");
    Stream* stream = platform.open_existing_file(path("input").c_str(), FileAccess::Read, FileForm::Bytes).stream;
    ASSERT_NE(stream, nullptr);
    EXPECT_LT(write_descriptor(stream, "xx", 2), 0);
    EXPECT_FALSE(platform.write_stream("yy", 2, stream).outcome == WriteOutcome::Written &&
                 platform.flush(stream).outcome == WriteOutcome::Written);
    // msvcrt.dll's close tries the refused bytes again and reports them:
    // only what the file holds tells.
    (void)platform.close_file(stream);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

// The conversion's input open: only a regular file that is there, whatever
// the name has become since the lookup found it, opened for reading alone;
// nothing is created and nothing asks to write it. A file the platform
// cannot identify may be anything, and is not taken.
TEST_F(ChannelOpen, ExistingChannelTakesOnlyARegularFileThatIsThere) {
    struct Case {
        const char* what;
        Swap swap;
        RuntimeErrorCode code;
        bool read_only;
        bool unidentifiable = false;
    };
    const Case cases[] = {
        {"a regular file", Swap::None, NoError, false},
        {"a file the platform cannot identify", Swap::None, FileNotFound, false, true},
        {"a read-only file", Swap::None, NoError, true},
        {"vanished", Swap::Vanish, FileNotFound, false},
#ifndef _WIN32
        {"a FIFO now", Swap::TurnIntoAFifo, FileNotFound, false},
        {"a read-only FIFO now", Swap::TurnIntoAFifo, FileNotFound, true},
#endif
        {"a folder now", Swap::TurnIntoAFolder, FileNotFound, false},
    };
    PlatformOverride open(&Platform::open_existing_file, open_existing_after_a_swap);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride identify(&Platform::identify_file, identify_unless_unidentifiable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        const std::string name = (folder / "ball.raw").string();
        write_file(name, "AB");
        fakes.opened_modes.clear();
        fakes.read_only_files = c.read_only;
        open_fakes.unidentifiable = c.unidentifiable;
        open_fakes.swap_before_open = c.swap;
        EXPECT_EQ(open_existing_channel(1, name), c.code);
        EXPECT_EQ(last_error(), c.code);
        EXPECT_EQ(fakes.opened_modes, std::vector<std::string>{"existing read"});
        if (c.code == NoError) {
            EXPECT_EQ(read_bytes(1, 2), "B");
        } else {
            EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);  // stays closed
        }
        EXPECT_EQ(close_channel(1), NoError);
        if (c.swap == Swap::Vanish) {
            EXPECT_FALSE(fs::exists(name));
        }
    }
    for (const char* device : {"CON:", "ERR:", "PIPE:cat"}) {
        EXPECT_EQ(open_existing_channel(1, device), IllegalFunctionCall) << device;
    }
}

TEST_F(ChannelOpen, OnlyFileStreamsGetTheChannelBuffer) {
    PlatformOverride buffer(&Platform::set_buffer, recording_set_buffer);
    StandardOutputOverride standard_output(fake_output_stream);
    ASSERT_EQ(open_channel(1, path("file"), Binary), NoError);
    ASSERT_EQ(open_channel(2, path("text"), Output), NoError);
    ASSERT_EQ(open_channel(3, "CON:", Output), NoError);
    EXPECT_EQ(open_fakes.buffer_sizes, (std::vector<std::size_t>{ChannelBufferSize, ChannelBufferSize}));
}

// Nothing is made on the way, and no open is tried twice: each way of
// opening gets one attempt, so the Binary order costs three opens and no
// loop waits for the folder to appear.
TEST_F(ChannelOpen, NameInAMissingDirectoryOpensNothingAndTriesEachWayOnce) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride look(&Platform::identify_name, recording_identify_name);
    PlatformOverride create_new(&Platform::create_new_file, recording_create_new_file);
    const std::string name = path("no such directory/file");
    for (OpenMode mode : {Binary, Output}) {
        SCOPED_TRACE(mode);
        fakes.opened_modes.clear();
        fakes.opened_names.clear();
        EXPECT_EQ(open_channel(1, name, mode), FileNotFound);
        EXPECT_EQ(last_error(), FileNotFound);
        Text buffer(" ");
        EXPECT_EQ(read_at(1, 1, buffer), IllegalFunctionCall);
        std::vector<std::string> ways = fakes.opened_modes;
        std::sort(ways.begin(), ways.end());
        EXPECT_EQ(std::adjacent_find(ways.begin(), ways.end()), ways.end())
            << ::testing::PrintToString(fakes.opened_modes);
        EXPECT_FALSE(fakes.opened_modes.empty());
    }
    EXPECT_FALSE(fs::exists(path("no such directory")));
}

// The two failures an Output open tells apart, as the platform gives them:
// a name that is missing, also in a missing folder, does not open, with
// ENOENT; one that is there is not created, with EEXIST.
TEST_F(ChannelOpen, PlatformSaysThatANameIsMissingOrTaken) {
    write_file(path("there"), "T");
    const Reason missing{ReasonSource::CLibrary, ENOENT};
    for (const std::string& name : {path("missing"), path("no such directory/file")}) {
        SCOPED_TRACE(name);
        const Opened existing = platform.open_existing_file(as_opened(name).c_str(), FileAccess::Write, FileForm::Text);
        EXPECT_EQ(existing.stream, nullptr);
        EXPECT_TRUE(existing.reason == missing) << existing.reason.code;
    }
    const Opened created = platform.create_missing_file(path("there").c_str(), FileAccess::Write, FileForm::Text);
    EXPECT_EQ(created.stream, nullptr);
    EXPECT_TRUE(created.reason == (Reason{ReasonSource::CLibrary, EEXIST})) << created.reason.code;
    EXPECT_EQ(read_file(path("there")), "T");
}

// The output's name is looked at, not opened, and the lines go into a new
// file beside it, which takes the name at the close: whatever appeared
// under the name in between, another run's output or a second name of the
// input, is replaced, and the input keeps its bytes under its own name.
TEST_F(ChannelOpen, OutputReplacesWhateverTheNameHoldsAtTheClose) {
    struct Case {
        const char* what;
        const char* before;  // the output's bytes before the open; null: no file
        bool input_appears;  // else a file of other bytes appears
    };
    const Case cases[] = {
        {"a file appears", nullptr, false},
        {"the input appears", nullptr, true},
        {"a file replaces the old one", "OLD", false},
        {"the input replaces the old one", "OLD", true},
    };
    PlatformOverride look(&Platform::identify_name, recording_identify_name);
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create_new(&Platform::create_new_file, recording_create_new_file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("out.asm"));
        if (c.before != nullptr) write_file(path("out.asm"), c.before);
        write_file(path("input"), "INPUT");
        ASSERT_EQ(open_existing_channel(1, path("input")), NoError);
        fakes.opened_modes.clear();
        ASSERT_EQ(open_channel(2, path("out.asm"), Output), NoError);
        EXPECT_EQ(fakes.opened_modes, (std::vector<std::string>{"look", "new write"}));
        fs::remove(path("out.asm"));
        if (c.input_appears) {
            fs::create_hard_link(path("input"), path("out.asm"));
        } else {
            write_file(path("out.asm"), "ANOTHER RUN'S");
        }
        print_text(2, "ab", true);
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(outputs_below(scratch.path()), (Files{{"input", "INPUT"}, {"out.asm", "ab" + FileLineEnd}}));
    }
}

// A name that led to no regular file at the look, and to one by the open
// in place that follows, is looked at again: the file is neither emptied
// nor written, and is replaced whole or, when it is the input, refused.
TEST_F(ChannelOpen, OutputLooksAgainAtANameThatBecameARegularFile) {
    write_file(path("input"), "INPUT");
    fs::create_hard_link(path("input"), path("linked"));
    write_file(path("out.asm"), "OLD");
    PlatformOverride look(&Platform::identify_name, identify_name_as_a_device);
    ASSERT_EQ(open_existing_channel(1, path("input")), NoError);
    open_fakes.looks_as_a_device = 1;
    EXPECT_EQ(open_channel(2, path("linked"), Output), FileIoError);
    EXPECT_EQ(read_file(path("input")), "INPUT");
    open_fakes.looks_as_a_device = 1;
    ASSERT_EQ(open_channel(2, path("out.asm"), Output), NoError);
    EXPECT_EQ(read_file(path("out.asm")), "OLD");
    print_text(2, "ab", true);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(path("out.asm")), "ab" + FileLineEnd);
    // A name that keeps changing is given up, and nothing is written.
    open_fakes.looks_as_a_device = 100;
    EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileNotFound);
    EXPECT_EQ(read_file(path("out.asm")), "ab" + FileLineEnd);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

// A name whose last part holds a wildcard is never made: Binary reads such
// a file that is there, and creates none, as an Output refuses it.
TEST_F(ChannelOpen, BinaryCreatesNoFileUnderAWildcardName) {
    for (const char* name : {"new*.bin", "new?.bin"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open_channel(1, path(name), Binary), FileNotFound);
        EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);
    }
    EXPECT_EQ(outputs_below(scratch.path()), Files{});
#ifndef _WIN32
    write_file(path("there*.bin"), "T");
    ASSERT_EQ(open_channel(1, path("there*.bin"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 1), "T");
#endif
}

TEST_F(ChannelOpen, OpeningAnOpenChannelKeepsItsFile) {
    write_file(path("first"), "F");
    write_file(path("second"), "S");
    ASSERT_EQ(open_channel(1, path("first"), Binary), NoError);
    for (OpenMode mode : {Binary, Output}) {
        EXPECT_EQ(open_channel(1, path("second"), mode), IllegalFunctionCall);
        EXPECT_EQ(last_error(), IllegalFunctionCall);
    }
    EXPECT_EQ(read_bytes(1, 1), "F");
    EXPECT_EQ(read_file(path("second")), "S");
    EXPECT_EQ(close_channel(1), NoError);
    ASSERT_EQ(open_channel(1, path("second"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 1), "S");
}

TEST_F(ChannelOpen, ChannelNumbersOutsideTheTableAreRefused) {
    write_file(path("file"), "F");
    for (ChannelNumber channel : {0, 256, -1}) {
        SCOPED_TRACE(channel);
        for (OpenMode mode : {Binary, Output}) {
            EXPECT_EQ(open_channel(channel, path("file"), mode), IllegalFunctionCall);
        }
        Text buffer("?");
        EXPECT_EQ(read_at(channel, 1, buffer), IllegalFunctionCall);
        EXPECT_EQ(buffer.view(), "?");
        EXPECT_EQ(write_channel(channel, "x"), IllegalFunctionCall);
        EXPECT_EQ(last_error(), IllegalFunctionCall);
    }
    EXPECT_EQ(read_file(path("file")), "F");
    EXPECT_EQ(close_channel(256), IllegalFunctionCall);
    EXPECT_EQ(close_channel(-1), IllegalFunctionCall);
    EXPECT_EQ(last_error(), IllegalFunctionCall);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(last_error(), NoError);
}

TEST_F(ChannelOpen, EmptyNameIsRefused) {
    for (OpenMode mode : {Binary, Output}) {
        set_last_error(NoError);
        EXPECT_EQ(open_channel(1, "", mode), IllegalFunctionCall);
        EXPECT_EQ(last_error(), IllegalFunctionCall);
    }
}

TEST_F(ChannelOpen, UnknownModeIsRefused) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    for (std::int32_t mode : {1, 2, 4, -1}) {
        EXPECT_EQ(open_channel(1, path("ball.raw"), static_cast<OpenMode>(mode)), IllegalFunctionCall)
            << mode;
    }
    EXPECT_TRUE(fakes.opened_names.empty());
}

// A name too long to be held without storage.
TEST_F(ChannelOpen, NoStorageForTheNameOpensNothing) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    const std::string half(Text::InlineCapacity / 2, 'n');
    const std::string name = path(half + "/" + half);
    {
        PlatformOverride storage(&Platform::allocate, no_storage);
        for (OpenMode mode : {Binary, Output}) {
            EXPECT_EQ(open_channel(1, name, mode), FileNotFound);
            EXPECT_EQ(last_error(), FileNotFound);
        }
    }
    EXPECT_TRUE(fakes.opened_names.empty());
    std::error_code no_such_name;  // the folder is missing; a long name may not even be looked up
    EXPECT_FALSE(fs::exists(name, no_such_name));
    EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);  // still closed
}

TEST_F(ChannelOpen, NameOfAnyLengthReachesThePlatformWhole) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride look(&Platform::identify_name, recording_identify_name);
    const std::string name = path(std::string(600, 'n'));
    EXPECT_EQ(open_channel(1, name, Output), FileNotFound);
    ASSERT_FALSE(fakes.opened_names.empty());
    for (const std::string& opened : fakes.opened_names) EXPECT_EQ(opened, as_opened(name));
}

TEST_F(ChannelOpen, SlashesAndBackslashesNameTheSameFile) {
    fs::create_directories(scratch / "sprites" / "set");
    const fs::path file = scratch / "sprites" / "set" / "ball.raw";
    write_file(file, "XY");
    ASSERT_EQ(open_channel(1, with_separator(file, '/'), Binary), NoError);
    ASSERT_EQ(open_channel(2, with_separator(file, '\\'), Binary), NoError);
    for (ChannelNumber channel : {1, 2}) EXPECT_EQ(read_bytes(channel, 2), "Y") << channel;
}

TEST_F(ChannelOpen, OutputReplacesAFileAndStoresTheTextModeLineEnd) {
    write_file(path("out"), "old contents");
    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("out")), "");

    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    print_text(2, "ab", true);
    print_text(2, "", true);
    EXPECT_EQ(last_error(), NoError);
    EXPECT_EQ(read_file(path("out")), "");  // still in the stream's buffer, and the new file beside it
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("out")), "ab" + FileLineEnd + FileLineEnd);
}

}  // namespace
