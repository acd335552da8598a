// The numbered file channels: opening by name and mode, reading at a
// position, writing, closing, and the exit hook.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/platform.h"
#include "support/child_process.h"
#include "support/platform_override.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

#ifdef _WIN32
const std::string StoredLineEnd = "\r\n";  // what text mode makes of LF
#else
const std::string StoredLineEnd = "\n";
#endif

// The table as the platform filled it, for fakes that pass calls on.
const Platform real = platform;

// State of the fakes below; reset before every test.
std::vector<std::string> opened_names;
std::vector<std::string> opened_modes;
bool read_only_files = false;        // an existing file opens for reading alone
int calls = 0;                       // calls of the counting fakes
std::FILE* fake_output = nullptr;    // stands in for standard output, or a pipe
std::FILE* fake_error = nullptr;     // stands in for standard error

const char* access_name(FileAccess access) {
    switch (access) {
        case FileAccess::Read: return "read";
        case FileAccess::ReadWrite: return "read-write";
        case FileAccess::Write: return "write";
    }
    return "?";
}
Opened recording_open_existing(const char* name, FileAccess access, FileForm form) {
    opened_names.push_back(name);
    opened_modes.push_back(std::string("existing ") + access_name(access));
    if (read_only_files && access != FileAccess::Read) return {nullptr, {ReasonSource::CLibrary, EACCES}};
    return real.open_existing_file(name, access, form);
}
Opened recording_create_missing(const char* name, FileAccess access, FileForm form) {
    opened_names.push_back(name);
    opened_modes.push_back(std::string("create ") + access_name(access));
    return real.create_missing_file(name, access, form);
}
Opened open_existing_refusing_read_write(const char* name, FileAccess access, FileForm form) {
    if (access == FileAccess::ReadWrite) return {nullptr, {ReasonSource::CLibrary, EACCES}};
    return real.open_existing_file(name, access, form);
}
Outcome failing_seek(std::FILE*, long) { ++calls; return {false, {ReasonSource::CLibrary, ESPIPE}}; }
ReadResult failing_read(void*, std::size_t, std::FILE*) { return {0, true, {ReasonSource::CLibrary, EIO}}; }
WriteResult refused_write(const void*, std::size_t, std::FILE*) {
    return {WriteOutcome::Failed, {ReasonSource::CLibrary, ENOSPC}};
}
Outcome failing_close_file(std::FILE* stream) {
    real.close_file(stream);
    return {false, {ReasonSource::CLibrary, EIO}};
}
Outcome counted_close_file(std::FILE* stream) { ++calls; return real.close_file(stream); }
std::FILE* fake_output_stream() { return fake_output; }
std::FILE* fake_error_stream() { return fake_error; }
Opened counted_open_pipe(const char* command) { ++calls; return real.open_pipe(command); }
Opened fake_open_pipe(const char*) { return {fake_output, {}}; }
Opened no_pipe(const char*) { return {nullptr, {ReasonSource::CLibrary, EMFILE}}; }
CommandEnd counted_close_pipe(std::FILE* stream) { ++calls; return real.close_pipe(stream); }
CommandEnd failing_fake_close_pipe(std::FILE*) { ++calls; return {true, 1, {}}; }
int counted_register_exit_hook(void (*)()) { ++calls; return 0; }
std::vector<std::size_t> buffer_sizes;
int recording_set_buffer(std::FILE* stream, std::size_t size) {
    buffer_sizes.push_back(size);
    return real.set_buffer(stream, size);
}

// Writes below the stream, straight to its descriptor; negative on failure.
int write_descriptor(std::FILE* stream, const char* bytes, unsigned count) {
#ifdef _WIN32
    return _write(_fileno(stream), bytes, count);
#else
    return static_cast<int>(::write(fileno(stream), bytes, count));
#endif
}

// The name with every separator turned one way.
std::string with_separator(const fs::path& path, char separator) {
    std::string name = path.string();
    for (char& at : name) {
        if (at == '/' || at == '\\') at = separator;
    }
    return name;
}

// Reads `length` bytes at `position`. The byte after the buffer starts as a
// mark, so that the zero written over it shows.
std::string read_bytes(ChannelNumber channel, std::int32_t position, std::size_t length = 1) {
    Text buffer{std::string(length, '?')};
    buffer.data()[length] = '#';
    EXPECT_EQ(read_at(channel, position, buffer), NoError);
    EXPECT_EQ(buffer.data()[length], '\0');
    return std::string(buffer.view());
}

class Channels : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_start();
        opened_names.clear();
        opened_modes.clear();
        buffer_sizes.clear();
        read_only_files = false;
        calls = 0;
    }
    void TearDown() override { EXPECT_EQ(close_channel(0), NoError); }
    std::string path(const std::string& name) const { return (scratch / name).string(); }

    ScratchDirectory scratch;
};

// For the tests whose standard streams, or pipe, are files of their own.
class ChannelsOnFakeStreams : public Channels {
protected:
    void SetUp() override {
        Channels::SetUp();
        fake_output = std::fopen(path("fake output").c_str(), "w+b");
        fake_error = std::fopen(path("fake error").c_str(), "w+b");
        ASSERT_TRUE(fake_output != nullptr && fake_error != nullptr);
    }
    void TearDown() override {
        Channels::TearDown();
        for (std::FILE** stream : {&fake_output, &fake_error}) {
            if (*stream != nullptr) std::fclose(*stream);
            *stream = nullptr;
        }
    }
};

// Creating is exclusive, so the order is safe: a file that refuses reading
// and writing is there, its creation fails, and it is read alone.
TEST_F(Channels, BinaryOpensReadWriteThenCreatesThenReadsOnly) {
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
        opened_modes.clear();
        read_only_files = c.read_only;  // writing refused as for an ordinary user, root too
        ASSERT_EQ(open_channel(1, name, Binary), NoError);
        EXPECT_EQ(last_error(), NoError);
        EXPECT_EQ(opened_modes, c.modes);
        EXPECT_EQ(read_bytes(1, 1), c.first_byte);
        EXPECT_EQ(close_channel(1), NoError);
        EXPECT_EQ(read_file(name), c.exists ? "AB" : "");
        EXPECT_TRUE(fs::exists(name));
    }
}

// Reading alone means that nothing can write the file through the stream,
// not even below it, where root (or wine run by root) would be let through
// the read-only bit.
TEST_F(Channels, ReadOnlyOpenCannotWriteTheFile) {
    write_file(path("input"), "INPUT");
    std::FILE* stream = platform.open_existing_file(path("input").c_str(), FileAccess::Read, FileForm::Bytes).stream;
    ASSERT_NE(stream, nullptr);
    EXPECT_LT(write_descriptor(stream, "xx", 2), 0);
    EXPECT_FALSE(platform.write_stream("yy", 2, stream).outcome == WriteOutcome::Written &&
                 platform.flush(stream).outcome == WriteOutcome::Written);
    platform.close_file(stream);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

// Creating is no fallback for a file that exists: an input that refused
// reading and writing is read, not lost.
TEST_F(Channels, BinaryNeverEmptiesAFileThatRefusedReadingAndWriting) {
    write_file(path("input"), "AB");
    PlatformOverride open(&Platform::open_existing_file, open_existing_refusing_read_write);
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 2), "B");
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(read_file(path("input")), "AB");
}

// What happens to a name just before its first open, as a race would have
// it between a lookup and the open.
enum class Swap { None, Vanish, TurnIntoAFifo, TurnIntoAFolder };
Swap swap_before_open = Swap::None;
Opened open_existing_after_a_swap(const char* name, FileAccess access, FileForm form) {
    const Swap swap = std::exchange(swap_before_open, Swap::None);
    if (swap != Swap::None) fs::remove(name);
#ifndef _WIN32
    if (swap == Swap::TurnIntoAFifo) {
        EXPECT_EQ(mkfifo(name, 0600), 0);
    }
#endif
    if (swap == Swap::TurnIntoAFolder) fs::create_directory(name);
    return recording_open_existing(name, access, form);
}

// The conversion's input open: only a regular file that is there, whatever
// the name has become since the lookup found it; nothing is created.
TEST_F(Channels, ExistingChannelTakesOnlyARegularFileThatIsThere) {
    struct Case {
        const char* what;
        Swap swap;
        RuntimeErrorCode code;
        bool read_only;
    };
    const Case cases[] = {
        {"a regular file", Swap::None, NoError, false},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory folder;
        const std::string name = (folder / "ball.raw").string();
        write_file(name, "AB");
        opened_modes.clear();
        read_only_files = c.read_only;
        swap_before_open = c.swap;
        EXPECT_EQ(open_existing_channel(1, name), c.code);
        EXPECT_EQ(last_error(), c.code);
        EXPECT_EQ(std::count(opened_modes.begin(), opened_modes.end(), "create read-write"), 0);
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

TEST_F(ChannelsOnFakeStreams, OnlyFileStreamsGetTheChannelBuffer) {
    PlatformOverride buffer(&Platform::set_buffer, recording_set_buffer);
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    ASSERT_EQ(open_channel(1, path("file"), Binary), NoError);
    ASSERT_EQ(open_channel(2, path("text"), Output), NoError);
    ASSERT_EQ(open_channel(3, "CON:", Output), NoError);
    EXPECT_EQ(buffer_sizes, (std::vector<std::size_t>{ChannelBufferSize, ChannelBufferSize}));
}

// Nothing is made on the way, and no open is tried twice: each way of
// opening gets one attempt, so the Binary order costs three opens and no
// loop waits for the folder to appear.
TEST_F(Channels, NameInAMissingDirectoryOpensNothingAndTriesEachWayOnce) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    const std::string name = path("no such directory/file");
    for (OpenMode mode : {Binary, Output}) {
        SCOPED_TRACE(mode);
        opened_modes.clear();
        opened_names.clear();
        EXPECT_EQ(open_channel(1, name, mode), FileNotFound);
        EXPECT_EQ(last_error(), FileNotFound);
        Text buffer(" ");
        EXPECT_EQ(read_at(1, 1, buffer), IllegalFunctionCall);
        std::vector<std::string> ways = opened_modes;
        std::sort(ways.begin(), ways.end());
        EXPECT_EQ(std::adjacent_find(ways.begin(), ways.end()), ways.end()) << ::testing::PrintToString(opened_modes);
        EXPECT_FALSE(opened_modes.empty());
    }
    EXPECT_FALSE(fs::exists(path("no such directory")));
}

TEST_F(Channels, ReadDeliversTheBytesAtAPositionAndZerosPastTheEnd) {
    struct Case {
        std::int32_t position;
        std::size_t length;
        std::string bytes;
    };
    const Case cases[] = {
        {1, 1, "A"}, {3, 1, "C"}, {4, 1, "\0"s}, {1000, 1, "\0"s}, {2, 2, "BC"}, {2, 4, "BC\0\0"s},
    };
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(read_bytes(1, c.position, c.length), c.bytes);
    }
}

TEST_F(Channels, ReadAtZeroOrBelowGoesOnWhereTheStreamStands) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 0), "A");
    EXPECT_EQ(read_bytes(1, 3), "C");
    EXPECT_EQ(read_bytes(1, 2), "B");
    EXPECT_EQ(read_bytes(1, 0), "C");
    EXPECT_EQ(read_bytes(1, -7), "\0"s);
}

// A short read leaves an end of file behind that only a seek clears: the
// reads after it see the bytes that have arrived since, wherever they ask.
TEST_F(Channels, ReadsAfterTheEndSeeTheBytesThatArriveLater) {
    write_file(path("growing"), "AB");
    ASSERT_EQ(open_channel(1, path("growing"), Binary), NoError);
    struct Step {
        std::int32_t position;
        std::string byte;
    };
    const Step before_growing[] = {{1, "A"}, {2, "B"}, {3, "\0"s}};
    const Step after_growing[] = {{3, "C"}, {1, "A"}, {0, "B"}, {3, "C"}, {5, "\0"s}, {5, "\0"s}, {2, "B"}};
    for (const Step& step : before_growing) EXPECT_EQ(read_bytes(1, step.position), step.byte) << step.position;
    write_file(path("growing"), "ABC");
    for (const Step& step : after_growing) EXPECT_EQ(read_bytes(1, step.position), step.byte) << step.position;
}

// The first read seeks too, so that a stream that cannot seek fails it
// instead of delivering whatever comes next.
TEST_F(Channels, FirstReadOfAStreamSeeks) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    PlatformOverride seek(&Platform::seek, failing_seek);
    Text buffer("?");
    EXPECT_EQ(read_at(1, 1, buffer), FileIoError);
    EXPECT_EQ(buffer.view(), "?");
    EXPECT_EQ(calls, 1);
}

#ifndef _WIN32
// A FIFO holding bytes: reading on would take them as the file's first bytes.
TEST_F(Channels, FirstReadOfAFifoFails) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const int writer = open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "XYZ", 3), 3);
    ASSERT_EQ(open_channel(1, path("fifo"), Binary), NoError);
    Text buffer("?");
    EXPECT_EQ(read_at(1, 1, buffer), FileIoError);
    EXPECT_EQ(buffer.view(), "?");
    close(writer);
}
#endif

// A write moves the stream, so the read after it seeks to the place it
// names, whatever the stream stood at before the write, and gets the byte
// that the file holds there.
TEST_F(Channels, ReadAfterAWriteGetsTheFilesByteAtItsPosition) {
    write_file(path("abcde"), "ABCDE");
    ASSERT_EQ(open_channel(1, path("abcde"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 1), "A");
    EXPECT_EQ(write_channel(1, "x"), NoError);
    const std::string second = read_bytes(1, 2);
    const std::string third = read_bytes(1, 3);
    EXPECT_EQ(close_channel(1), NoError);
    const std::string file = read_file(path("abcde"));
    ASSERT_EQ(file.size(), 5u) << file;
    EXPECT_EQ(second, file.substr(1, 1)) << file;
    EXPECT_EQ(third, file.substr(2, 1)) << file;
}

TEST_F(Channels, ReadIntoAnEmptyBufferFailsAfterTheSeek) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    Text empty;
    EXPECT_EQ(read_at(1, 3, empty), IllegalFunctionCall);
    EXPECT_EQ(last_error(), IllegalFunctionCall);
    EXPECT_EQ(read_bytes(1, 0), "C");
}

TEST_F(Channels, FailedSeekLeavesTheBufferAlone) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    PlatformOverride seek(&Platform::seek, failing_seek);
    Text buffer("?");
    EXPECT_EQ(read_at(1, 2, buffer), FileIoError);
    EXPECT_EQ(last_error(), FileIoError);
    EXPECT_EQ(buffer.view(), "?");
    EXPECT_EQ(read_bytes(1, 0), "A");  // no position, no seek
    EXPECT_EQ(calls, 1);
}

TEST_F(Channels, ReadErrorIsNoEndOfFile) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    PlatformOverride read(&Platform::read_stream, failing_read);
    Text buffer("?");
    EXPECT_EQ(read_at(1, 2, buffer), FileIoError);
    EXPECT_EQ(last_error(), FileIoError);
}

TEST_F(Channels, OpeningAnOpenChannelKeepsItsFile) {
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

TEST_F(Channels, ChannelNumbersOutsideTheTableAreRefused) {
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

TEST_F(Channels, ClosedChannelRefusesReadsAndWritesButClosesQuietly) {
    Text buffer("?");
    EXPECT_EQ(read_at(255, 1, buffer), IllegalFunctionCall);
    EXPECT_EQ(buffer.view(), "?");
    EXPECT_EQ(close_channel(255), NoError);
    EXPECT_EQ(last_error(), NoError);
    print_text(255, "text", false);
    EXPECT_EQ(last_error(), IllegalFunctionCall);
    set_last_error(NoError);
    print_text(255, "", false);  // hands the channel nothing at all
    EXPECT_EQ(last_error(), NoError);
}

TEST_F(Channels, EmptyNameIsRefused) {
    for (OpenMode mode : {Binary, Output}) {
        set_last_error(NoError);
        EXPECT_EQ(open_channel(1, "", mode), IllegalFunctionCall);
        EXPECT_EQ(last_error(), IllegalFunctionCall);
    }
}

TEST_F(Channels, NameOfAnyLengthReachesThePlatformWhole) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    const std::string name = path(std::string(600, 'n'));
    EXPECT_EQ(open_channel(1, name, Output), FileNotFound);
    ASSERT_FALSE(opened_names.empty());
    for (const std::string& opened : opened_names) {
        EXPECT_EQ(opened, with_separator(name, static_cast<char>(fs::path::preferred_separator)));
    }
}

TEST_F(Channels, OutputEmptiesAFileAndStoresTheTextModeLineEnd) {
    write_file(path("out"), "old contents");
    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("out")), "");

    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    print_text(2, "ab", true);
    print_text(2, "", true);
    EXPECT_EQ(last_error(), NoError);
    EXPECT_EQ(read_file(path("out")), "");  // still in the stream's buffer
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("out")), "ab" + StoredLineEnd + StoredLineEnd);
}

TEST_F(Channels, SlashesAndBackslashesNameTheSameFile) {
    fs::create_directories(scratch / "sprites" / "set");
    const fs::path file = scratch / "sprites" / "set" / "ball.raw";
    write_file(file, "XY");
    ASSERT_EQ(open_channel(1, with_separator(file, '/'), Binary), NoError);
    ASSERT_EQ(open_channel(2, with_separator(file, '\\'), Binary), NoError);
    for (ChannelNumber channel : {1, 2}) EXPECT_EQ(read_bytes(channel, 2), "Y") << channel;
}

// Output empties its file; the file an open channel holds, whichever its
// number, is refused under every name it has, and keeps its bytes.
TEST_F(ChannelsOnFakeStreams, OutputRefusesTheFileAnOpenChannelHolds) {
    fs::create_directory(scratch / "sprites");
    write_file(scratch / "sprites" / "input", "INPUT");
    fs::create_hard_link(scratch / "sprites" / "input", scratch / "linked");
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    for (ChannelNumber holder : {1, 200}) {
        SCOPED_TRACE(holder);
        write_file(scratch / "sprites" / "input", "INPUT");
        write_file(path("other"), "OTHER");
        ASSERT_EQ(open_channel(holder, path("sprites/input"), Binary), NoError);
        ASSERT_EQ(open_channel(2, "CON:", Output), NoError);
        for (const fs::path& name : {scratch / "sprites" / "input",
                                     scratch / "sprites" / ".." / "sprites" / "input", scratch / "linked"}) {
            for (char separator : {'/', '\\'}) {
                SCOPED_TRACE(with_separator(name, separator));
                set_last_error(NoError);
                EXPECT_EQ(open_channel(3, with_separator(name, separator), Output), FileIoError);
                EXPECT_EQ(last_error(), FileIoError);
                EXPECT_EQ(write_channel(3, "x"), IllegalFunctionCall);  // stays closed
            }
        }
        EXPECT_EQ(read_file(scratch / "sprites" / "input"), "INPUT");
        EXPECT_EQ(read_bytes(holder, 1), "I");

        for (const std::string& name : {path("other"), path("missing")}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(open_channel(3, name, Output), NoError);
            EXPECT_EQ(close_channel(3), NoError);
            EXPECT_EQ(read_file(name), "");
        }
        ASSERT_EQ(close_channel(holder), NoError);  // once no channel holds it, it may be emptied
        ASSERT_EQ(open_channel(3, path("sprites/input"), Output), NoError);
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(read_file(scratch / "sprites" / "input"), "");
        fs::remove(path("missing"));
    }
}

// The program's own standard output or error, when it is a file, holds the
// messages written so far: an Output on it is refused and empties nothing.
TEST_F(ChannelsOnFakeStreams, OutputRefusesTheFileOfAStandardStream) {
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    for (const char* stream : {"fake output", "fake error"}) {
        SCOPED_TRACE(stream);
        write_file(path(stream), "messages");
        EXPECT_EQ(open_channel(2, path(stream), Output), FileIoError);
        EXPECT_EQ(last_error(), FileIoError);
        EXPECT_EQ(read_file(path(stream)), "messages");
        EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
    }
}

// CON: and ERR: write into whatever their stream stands on: the file that a
// channel holds is refused there too, and keeps its bytes.
TEST_F(Channels, StandardStreamOnAChannelsFileIsRefused) {
    write_file(path("input"), "INPUT");
    fake_output = std::fopen(path("input").c_str(), "ab");
    fake_error = fake_output;
    ASSERT_NE(fake_output, nullptr);
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    for (OpenMode holder_mode : {Binary, Output}) {
        SCOPED_TRACE(holder_mode);
        if (holder_mode == Binary) {
            ASSERT_EQ(open_channel(5, path("input"), Binary), NoError);
        } else {
            ASSERT_EQ(open_channel(5, path("another"), Output), NoError);
            std::fclose(fake_output);
            fake_output = fake_error = std::fopen(path("another").c_str(), "ab");
        }
        for (const char* device : {"CON:", "ERR:", "cons:", "\\dev\\con"}) {
            SCOPED_TRACE(device);
            EXPECT_EQ(open_channel(2, device, Output), FileIoError);
            EXPECT_EQ(last_error(), FileIoError);
            EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
        }
        EXPECT_EQ(close_channel(5), NoError);
        ASSERT_EQ(open_channel(2, "CON:", Output), NoError);  // no channel holds it any more
        EXPECT_EQ(close_channel(2), NoError);
    }
    std::fclose(fake_output);
    fake_output = fake_error = nullptr;
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

FileLook identify_all_but_the_standard_streams(std::FILE* stream) {
    if (stream == fake_output || stream == fake_error) return {false, {}, {ReasonSource::CLibrary, EBADF}};
    return real.identify_file(stream);
}

// A standard stream the platform cannot identify is nobody's file: wine
// cannot identify the standard handles it makes of Unix descriptors, and
// every output of such a run would be refused.
TEST_F(ChannelsOnFakeStreams, StandardStreamThatCannotBeIdentifiedStopsNothing) {
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    PlatformOverride identify(&Platform::identify_file, identify_all_but_the_standard_streams);
    write_file(path("input"), "INPUT");
    write_file(path("out"), "OLD");
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    ASSERT_EQ(open_channel(3, "CON:", Output), NoError);
    ASSERT_EQ(open_channel(4, "ERR:", Output), NoError);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(path("out")), "");
}

// Identities as a fake identify_file gives them.
enum class Identities {
    Unknown,     // the platform cannot tell
    AllOneFile,  // every file is one and the same
    OneIndex,    // every file has index 1; the real index stands in the volume
};
Identities identities = Identities::Unknown;
FileLook fake_identify_file(std::FILE* stream) {
    FileLook look = real.identify_file(stream);
    if (identities == Identities::Unknown || !look.identified) return {false, {}, {ReasonSource::CLibrary, EIO}};
    if (look.identity.kind != FileKind::Regular) return look;
    if (identities == Identities::AllOneFile) {
        look.identity = FileIdentity{FileKind::Regular, 1, 1};
    } else {
        look.identity = FileIdentity{FileKind::Regular, look.identity.index, 1};
    }
    return look;
}

// One file is one volume and one index: files on two volumes whose indexes
// agree are two files.
TEST_F(Channels, OutputTellsFilesApartByVolumeAndIndex) {
    write_file(path("input"), "INPUT");
    write_file(path("other"), "OTHER");
    fs::create_hard_link(path("input"), path("linked"));
    identities = Identities::OneIndex;
    PlatformOverride identify(&Platform::identify_file, fake_identify_file);
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    EXPECT_EQ(open_channel(2, path("linked"), Output), FileIoError);
    ASSERT_EQ(open_channel(2, path("other"), Output), NoError);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("input")), "INPUT");
    EXPECT_EQ(read_file(path("other")), "");
}

// An Output that is refused has made no file: only a file that is there is
// looked at, and a missing one is created only when nothing can stop it.
TEST_F(Channels, RefusedOutputLeavesNoFileBehind) {
    write_file(path("input"), "INPUT");
    write_file(path("other"), "OTHER");
    fs::create_hard_link(path("input"), path("linked"));
    struct Case {
        const char* what;
        std::string name;
        Identities identities;
        RuntimeErrorCode code;
    };
    std::vector<Case> cases = {
        {"the input under another name", path("linked"), Identities::OneIndex, FileIoError},
        {"a file that cannot be identified", path("other"), Identities::Unknown, FileIoError},
        {"a file that looks like the input", path("other"), Identities::AllOneFile, FileIoError},
        {"a wildcard", path("*.asm"), Identities::OneIndex, FileNotFound},
        {"a question mark", path("ball?.asm"), Identities::OneIndex, FileNotFound},
        {"a missing folder", path("nowhere/out.asm"), Identities::OneIndex, FileNotFound},
    };
#ifndef _WIN32
    fs::create_symlink(path("elsewhere"), path("dangling"));  // creating would follow it
    cases.push_back({"a link to nothing", path("dangling"), Identities::OneIndex, FileNotFound});
#endif
    PlatformOverride identify(&Platform::identify_file, fake_identify_file);
    const auto before = files_below(scratch.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        identities = c.identities;
        ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
        EXPECT_EQ(open_channel(2, c.name, Output), c.code);
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(files_below(scratch.path()), before);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path("elsewhere"))));
    }
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    // A brand-new file is nobody's: it is never looked at, so it opens
    // whatever the identities say.
    identities = Identities::AllOneFile;
    ASSERT_EQ(open_channel(2, path("new.asm"), Output), NoError);
    print_text(2, "new", false);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("new.asm")), "new");
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

// The null device is nobody's file: opened on a channel, it stops no other
// open, and an Output on it is never refused for what another channel holds.
TEST_F(Channels, NullDeviceIsNoOtherChannelsFile) {
#ifdef _WIN32
    const char* const null_device = "NUL";
#else
    const char* const null_device = "/dev/null";
#endif
    write_file(path("input"), "INPUT");
    ASSERT_EQ(open_channel(1, null_device, Binary), NoError);
    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    ASSERT_EQ(open_channel(3, path("input"), Binary), NoError);
    ASSERT_EQ(open_channel(4, null_device, Output), NoError);
    print_text(4, "gone", true);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

TEST_F(ChannelsOnFakeStreams, DeviceNamesInAnyLetterCaseUseTheStandardStreams) {
    struct Case {
        const char* name;
        bool is_error;
    };
    const Case cases[] = {
        {"CONS:", false},     {"cons:", false},     {"CON:", false}, {"Con:", false},
        {"\\DEV\\CON", false}, {"\\dev\\cOn", false}, {"ERR:", true},  {"eRr:", true},
    };
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    PlatformOverride close(&Platform::close_file, counted_close_file);
    std::string expected_output, expected_error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(open_channel(7, c.name, Output), NoError);
        print_text(7, c.name, true);
        EXPECT_EQ(close_channel(7), NoError);
        (c.is_error ? expected_error : expected_output) += c.name + "\n"s;
    }
    EXPECT_EQ(calls, 0);  // the standard streams are never closed, only flushed
    EXPECT_EQ(read_file(path("fake output")), expected_output);
    EXPECT_EQ(read_file(path("fake error")), expected_error);
}

TEST_F(Channels, DeviceNamesAreRefusedInBinary) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride pipe(&Platform::open_pipe, counted_open_pipe);
    for (const char* name : {"CON:", "con:", "CONS:", "\\Dev\\Con", "ERR:", "PIPE:echo", "pipe:"}) {
        EXPECT_EQ(open_channel(1, name, Binary), IllegalFunctionCall) << name;
    }
    EXPECT_TRUE(opened_names.empty());
    EXPECT_EQ(calls, 0);
}

// A device name is the whole name, "PIPE:" only its first five bytes: a
// name that only starts like a device, or stops short of one, is a file
// name and goes to the platform's file open, in either mode.
TEST_F(Channels, NamesThatOnlyStartLikeADeviceAreFiles) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride pipe(&Platform::open_pipe, counted_open_pipe);
    const char* const near_misses[] = {
        "CONS:x", "CONSOLE:", "CON:x", "CON", "CONS", "\\DEV\\CONS", "\\DEV\\CON\\x", "\\DEV\\CO",
        "ERR:x", "ERRS:", "ERR", "PIPE", "PIPEcat", "PIP:cat", " PIPE:cat",
    };
    // The names are used as they stand, so the files they make land here.
    const fs::path previous_folder = fs::current_path();
    fs::current_path(scratch.path());
    for (OpenMode mode : {Binary, Output}) {
        for (const char* name : near_misses) {
            SCOPED_TRACE(name);
            opened_names.clear();
            const RuntimeErrorCode opened = open_channel(1, name, mode);
            EXPECT_NE(opened, IllegalFunctionCall);
            ASSERT_FALSE(opened_names.empty());
            EXPECT_EQ(opened_names[0], with_separator(name, static_cast<char>(fs::path::preferred_separator)));
            close_channel(1);
        }
    }
    fs::current_path(previous_folder);
    EXPECT_EQ(calls, 0);
}

TEST_F(Channels, PipeFeedsTheCommandAndCloseWaitsForIt) {
#ifdef _WIN32
    const std::string command = "more > \"" + path("piped") + "\"";
#else
    const std::string command = "cat > '" + path("piped") + "'";
#endif
    PlatformOverride close(&Platform::close_pipe, counted_close_pipe);
    ASSERT_EQ(open_channel(3, "Pipe:" + command, Output), NoError);
    print_text(3, "one", true);
    print_text(3, "two", true);
    EXPECT_EQ(close_channel(3), NoError);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read_file(path("piped")), "one" + StoredLineEnd + "two" + StoredLineEnd);
}

TEST_F(ChannelsOnFakeStreams, ClosingEveryChannelOnlyForgetsAPipe) {
    PlatformOverride open(&Platform::open_pipe, fake_open_pipe);
    PlatformOverride close(&Platform::close_pipe, failing_fake_close_pipe);
    ASSERT_EQ(open_channel(1, path("file"), Output), NoError);
    ASSERT_EQ(open_channel(2, "PIPE:anything", Output), NoError);
    print_text(1, "f", true);
    print_text(2, "p", true);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read_file(path("file")), "f" + StoredLineEnd);
    EXPECT_EQ(read_file(path("fake output")), "");

    ASSERT_EQ(open_channel(2, "PIPE:anything", Output), NoError);
    EXPECT_EQ(close_channel(2), FileIoError);  // but its own close waits and looks
    EXPECT_EQ(calls, 1);
}

// The command's end is part of the pipe's close: a command that fails, or
// that is not there, lost the lines.
TEST_F(Channels, PipeCloseReportsACommandThatFailed) {
    struct Case {
        const char* command;
        RuntimeErrorCode closed;
    };
    const Case cases[] = {
        {"exit 0", NoError},
        {"exit 3", FileIoError},
        {"no-such-command-anywhere", FileIoError},
#ifndef _WIN32
        {"kill -9 $$", FileIoError},  // ended by a signal, with no status
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(open_channel(3, "PIPE:"s + c.command, Output), NoError);
        EXPECT_EQ(close_channel(3), c.closed);
        EXPECT_EQ(last_error(), c.closed);
        EXPECT_EQ(write_channel(3, "x"), IllegalFunctionCall);  // closed all the same
    }
}

// A command may stop reading whenever it likes, and only its status tells
// whether it did its job. A write longer than any pipe holds, to a command
// that never reads, waits until the command has gone and then fails: the
// lines that follow can only fail too, yet the command's status alone
// decides the close.
TEST_F(Channels, PipeCloseFollowsTheStatusOfACommandThatStoppedReading) {
    struct Case {
        const char* command;
        RuntimeErrorCode closed;
    };
#ifndef _WIN32
    // As in the program, where start-up ignores it, a write without a
    // reader fails instead of ending the process.
    struct BrokenPipeIgnored {
        void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
        ~BrokenPipeIgnored() { signal(SIGPIPE, previous); }
    } ignored;
#endif
    const std::string more_than_a_pipe_holds(1 << 20, 'x');
    for (const Case& c : {Case{"exit 0", NoError}, Case{"exit 3", FileIoError}}) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(open_channel(3, "PIPE:"s + c.command, Output), NoError);
        EXPECT_EQ(write_channel(3, more_than_a_pipe_holds), FileIoError);
        print_text(3, "one", true);
        EXPECT_EQ(close_channel(3), c.closed);
    }
}

WriteResult failing_flush(std::FILE*) { return {WriteOutcome::Failed, {ReasonSource::CLibrary, EIO}}; }
WriteResult failing_write(const void*, std::size_t, std::FILE*) {
    return {WriteOutcome::Failed, {ReasonSource::CLibrary, EIO}};
}

// A pipe's write or flush that fails while the command still reads has lost
// lines, whatever the command's status.
TEST_F(Channels, PipeCloseReportsAFailedWriteToACommandThatReads) {
#ifdef _WIN32
    const std::string command = "PIPE:more >NUL";
#else
    const std::string command = "PIPE:cat >/dev/null";
#endif
    for (bool write_fails : {true, false}) {
        SCOPED_TRACE(write_fails ? "write" : "flush");
        ASSERT_EQ(open_channel(3, command, Output), NoError);
        {
            PlatformOverride write(&Platform::write_stream, write_fails ? failing_write : real.write_stream);
            print_text(3, "one", true);
        }
        PlatformOverride flush(&Platform::flush, write_fails ? real.flush : failing_flush);
        EXPECT_EQ(close_channel(3), FileIoError);
    }
}

TEST_F(Channels, PipeWithoutAStreamIsNotFound) {
    PlatformOverride open(&Platform::open_pipe, no_pipe);
    EXPECT_EQ(open_channel(4, "PIPE:anything", Output), FileNotFound);
    EXPECT_EQ(last_error(), FileNotFound);
    EXPECT_EQ(write_channel(4, "x"), IllegalFunctionCall);
}

TEST_F(Channels, CloseReportsAFileThatLostData) {
    struct Case {
        const char* what;
        ChannelNumber closed;
        bool write_refused;  // else the close fails
    };
    const Case cases[] = {
        {"failing close", 1, false},
        {"failing close of all", 0, false},
        {"refused write", 1, true},
        {"refused write, close of all", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open_channel(1, path("out"), Output), NoError);
        {
            PlatformOverride write(&Platform::write_stream, c.write_refused ? refused_write : real.write_stream);
            print_text(1, "x", false);
            EXPECT_EQ(last_error(), c.write_refused ? FileIoError : NoError);
        }
        print_text(1, "y", false);  // the channel stayed open
        EXPECT_EQ(last_error(), NoError);
        PlatformOverride close(&Platform::close_file, c.write_refused ? real.close_file : failing_close_file);
        EXPECT_EQ(close_channel(c.closed), FileIoError);
        EXPECT_EQ(last_error(), FileIoError);
        EXPECT_EQ(write_channel(1, "z"), IllegalFunctionCall);  // closed all the same
    }
}

// A piece of one or two bytes that finds the stream's buffer full writes it
// out first; where that fails for real, on a full device, the piece is
// refused like any longer write, and the close reports the loss. The
// buffer holds at most 8192 bytes, so one of that many pieces meets it full.
TEST_F(Channels, AShortWriteOntoAFullBufferThatCannotLeaveIsRefused) {
#ifdef _WIN32
    const char* const full_device = "Z:\\dev\\full";  // the root of the machine wine runs on
#else
    const char* const full_device = "/dev/full";
#endif
    ASSERT_EQ(open_channel(1, full_device, Output), NoError);
    std::size_t pieces = 0;
    while (pieces < ChannelBufferSize && write_channel(1, "ff") == NoError) ++pieces;
    EXPECT_LT(pieces, ChannelBufferSize) << "no piece was refused";
    EXPECT_EQ(last_error(), FileIoError);
    EXPECT_EQ(close_channel(1), FileIoError);
}

TEST_F(Channels, CloseOfAllReportsOneLossAndClosesTheRest) {
    ASSERT_EQ(open_channel(1, path("lossy"), Output), NoError);
    ASSERT_EQ(open_channel(2, path("healthy"), Output), NoError);
    {
        PlatformOverride write(&Platform::write_stream, refused_write);
        print_text(1, "x", false);
    }
    print_text(2, "kept", false);
    EXPECT_EQ(close_channel(0), FileIoError);
    EXPECT_EQ(read_file(path("healthy")), "kept");
    EXPECT_EQ(write_channel(2, "z"), IllegalFunctionCall);
    ASSERT_EQ(open_channel(1, path("lossy"), Output), NoError);
    EXPECT_EQ(close_channel(1), NoError);  // a new stream starts with a clean record
}

// A standard stream's close sends its lines on and judges whether they
// reached the stream, which stays open: it belongs to the process.
TEST_F(ChannelsOnFakeStreams, StandardStreamCloseReportsALostLineAndKeepsTheStream) {
    PlatformOverride standard_output(&Platform::standard_output_stream, fake_output_stream);
    PlatformOverride close(&Platform::close_file, counted_close_file);
    ASSERT_EQ(open_channel(1, "CON:", Output), NoError);
    {
        PlatformOverride write(&Platform::write_stream, refused_write);
        print_text(1, "x", false);
        EXPECT_EQ(last_error(), FileIoError);
    }
    EXPECT_EQ(close_channel(1), FileIoError);
    ASSERT_EQ(open_channel(1, "CON:", Output), NoError);
    print_text(1, "y", false);
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read_file(path("fake output")), "y") << "the close flushes the stream";
}

// Only a file is emptied: the null device and a FIFO take the lines as
// they are.
TEST_F(Channels, OutputOnADeviceOrAFifoEmptiesNothing) {
#ifdef _WIN32
    const char* const null_device = "NUL";
#else
    const char* const null_device = "/dev/null";
#endif
    ASSERT_EQ(open_channel(2, null_device, Output), NoError);
    print_text(2, "gone", true);
    EXPECT_EQ(close_channel(2), NoError);
#ifndef _WIN32
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(open_channel(2, path("fifo"), Output), NoError);
    print_text(2, "through", true);
    EXPECT_EQ(close_channel(2), NoError);
    char received[16] = {};
    EXPECT_EQ(read(reader, received, sizeof received), 8);
    EXPECT_STREQ(received, "through\n");
    close(reader);
#endif
}

#ifdef __linux__
TEST_F(Channels, CloseReportsAFullDisk) {
    for (ChannelNumber closed : {1, 0}) {
        SCOPED_TRACE(closed);
        ASSERT_EQ(open_channel(1, "/dev/full", Output), NoError);
        print_text(1, "lost", true);
        EXPECT_EQ(last_error(), NoError);  // the bytes wait in the buffer
        EXPECT_EQ(close_channel(closed), FileIoError);
        EXPECT_EQ(write_channel(1, "z"), IllegalFunctionCall);
    }
}
#endif

TEST_F(Channels, ExitHookClosesEveryChannelAndIsRegisteredOnceMore) {
    PlatformOverride register_hook(&Platform::register_exit_hook, counted_register_exit_hook);
    ASSERT_EQ(open_channel(1, path("out"), Output), NoError);
    print_text(1, "kept", true);
    close_all_channels();
    EXPECT_EQ(read_file(path("out")), "kept" + StoredLineEnd);
    EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);

    calls = 0;
    EXPECT_EQ(open_channel(1, "", Output), IllegalFunctionCall);  // registers all the same
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(open_channel(1, path("out"), Output), NoError);
    EXPECT_EQ(calls, 1);
}

TEST_F(Channels, EndRunClosesOpenChannelsThroughTheExitHook) {
    const ProcessResult run = run_program(RUNTIME_PROBE, {"exit-hook", path("out"), "left open"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "registrations 1\nclosed\n");
    EXPECT_EQ(read_file(path("out")), "left open" + StoredLineEnd);
}

}  // namespace
