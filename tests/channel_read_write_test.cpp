// Reading and writing through a file channel: a read at a position, zeros
// past the end, the seek that every positioned read makes, the reads that
// fail, and writes, also of nothing, to an open or a closed channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/channel_fakes.h"
#include "support/platform_override.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fcntl.h>
#include <io.h>

#include "runtime/windows/streams.h"
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

Outcome failing_seek(Stream*, long) {
    ++fakes.calls;
    return {false, {ReasonSource::CLibrary, ESPIPE}};
}
Outcome failing_seek_in_place(Stream*) { return {false, {ReasonSource::CLibrary, EIO}}; }
Outcome counted_seek(Stream* stream, long offset) {
    ++fakes.calls;
    return real.seek(stream, offset);
}
ReadResult failing_read(void*, std::size_t, Stream*) { return {0, {ReasonSource::CLibrary, EIO}}; }
WriteResult counted_write(const void* bytes, std::size_t count, Stream* stream) {
    ++fakes.calls;
    return real.write_stream(bytes, count, stream);
}

using ChannelReadWrite = Channels;

TEST_F(ChannelReadWrite, ReadDeliversTheBytesAtAPositionAndZerosPastTheEnd) {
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

TEST_F(ChannelReadWrite, ReadAtZeroOrBelowGoesOnWhereTheStreamStands) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 0), "A");
    EXPECT_EQ(read_bytes(1, 3), "C");
    EXPECT_EQ(read_bytes(1, 2), "B");
    EXPECT_EQ(read_bytes(1, 0), "C");
    EXPECT_EQ(read_bytes(1, -7), "\0"s);
}

// Where the stream stands is counted past any 32-bit place: after 4 GiB of
// reads at 0 the stream stands 4 GiB on, and a read at 1 goes back to the
// first byte instead of taking the stream's place for it. The file is
// sparse: "AB", then zeros up to 4 GiB and two bytes more.
TEST_F(ChannelReadWrite, ReadAtAPlaceAfterFourGibibytesOfReadingSeeksThere) {
    constexpr std::uintmax_t FourGibibytes = std::uintmax_t{1} << 32;
    constexpr std::size_t Chunk = std::size_t{1} << 26;
    write_file(path("big"), "AB");
    fs::resize_file(path("big"), FourGibibytes + 2);
    ASSERT_EQ(open_channel(1, path("big"), Binary), NoError);
    Text chunk{std::string(Chunk, '?')};
    ASSERT_EQ(read_at(1, 1, chunk), NoError);
    EXPECT_EQ(chunk.view().substr(0, 3), "AB\0"s);
    for (std::uintmax_t read = Chunk; read < FourGibibytes; read += Chunk) {
        ASSERT_EQ(read_at(1, 0, chunk), NoError) << read;
    }
    EXPECT_EQ(read_bytes(1, 1, 2), "AB");
}

// The input's open has looked at its file and found a regular file, which
// stands at its start: a first read there needs no seek, any other does.
TEST_F(ChannelReadWrite, LookedAtFileNeedsNoSeekForAFirstReadAtItsStart) {
    struct Case {
        std::int32_t position;
        std::string byte;
        int seeks;
    };
    const Case cases[] = {{1, "A", 0}, {0, "A", 0}, {3, "C", 1}};
    write_file(path("abc"), "ABC");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(open_existing_channel(1, path("abc")), NoError);
        PlatformOverride seek(&Platform::seek, counted_seek);
        fakes.calls = 0;
        EXPECT_EQ(read_bytes(1, c.position), c.byte);
        EXPECT_EQ(fakes.calls, c.seeks);
        EXPECT_EQ(read_bytes(1, 1), "A");  // back to the start: a seek
        EXPECT_EQ(fakes.calls, c.seeks + 1);
        EXPECT_EQ(close_channel(1), NoError);
    }
}

// A short read leaves an end of file behind that only a seek clears: the
// reads after it see the bytes that have arrived since, wherever they ask.
TEST_F(ChannelReadWrite, ReadsAfterTheEndSeeTheBytesThatArriveLater) {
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

// Past the end of the file each read goes to the place it names, and so
// does a write after it; bytes that arrive there later are read. A read
// where the stream stands after one that met the end sees the end, until a
// read names a place again.
TEST_F(ChannelReadWrite, ReadsPastTheEndGoWhereTheyName) {
    write_file(path("growing"), "AB");
    ASSERT_EQ(open_channel(1, path("growing"), Binary), NoError);
    struct Step {
        std::int32_t position;
        std::size_t length;
        std::string bytes;
    };
    const Step before_growing[] = {{1, 1, "A"}, {3, 1, "\0"s}, {5, 1, "\0"s}, {0, 1, "\0"s}, {4, 2, "\0\0"s}};
    const Step after_growing[] = {{0, 1, "\0"s}, {4, 1, "D"}, {0, 2, "EF"}, {0, 1, "\0"s}, {9, 2, "\0\0"s},
                                  {2, 3, "BCD"}, {6, 2, "F\0"s}, {1, 1, "A"}};
    for (const Step& step : before_growing) {
        EXPECT_EQ(read_bytes(1, step.position, step.length), step.bytes) << step.position;
    }
    write_file(path("growing"), "ABCDEF");
    for (const Step& step : after_growing) {
        EXPECT_EQ(read_bytes(1, step.position, step.length), step.bytes) << step.position;
    }
}

// A write after a read past the end goes to the place that read named, as
// it would after the seek alone.
TEST_F(ChannelReadWrite, WriteAfterAReadPastTheEndGoesToItsPlace) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 4), "\0"s);
    EXPECT_EQ(read_bytes(1, 6), "\0"s);
    EXPECT_EQ(write_channel(1, "x"), NoError);
    EXPECT_EQ(read_bytes(1, 2), "B");
    EXPECT_EQ(read_bytes(1, 8), "\0"s);
    EXPECT_EQ(write_channel(1, "yz"), NoError);
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(read_file(path("abc")), "ABC\0\0x\0yz"s);
}

// A read that fails is a file error, never zeros read past an end, and
// leaves the buffer as it was: the first read of a stream seeks, so that
// one that cannot seek fails it instead of delivering whatever comes next;
// after a failed seek the stream has no position, and a read at 0 makes no
// seek and reads where the stream stands.
#ifdef _WIN32
// A read that the system refuses tells the system's reason, as a write
// does, not the C library's rough errno for it: here a stream that reads a
// descriptor opened for writing alone, which ReadFile refuses.
TEST_F(ChannelReadWrite, AFailedReadTellsTheSystemsReason) {
    write_file(path("written"), "X");
    const int descriptor = _open(path("written").c_str(), _O_WRONLY | _O_BINARY);
    ASSERT_GE(descriptor, 0);
    Stream* stream = stream_of(_fdopen(descriptor, "rb"));
    ASSERT_NE(stream, nullptr);
    char byte = 0;
    const ReadResult read = platform.read_stream(&byte, 1, stream);
    EXPECT_TRUE(read.failed());
    EXPECT_TRUE(read.reason == (Reason{ReasonSource::System, 5})) << static_cast<int>(read.reason.source) << " "
                                                                  << read.reason.code;  // ERROR_ACCESS_DENIED
    (void)platform.close_file(stream);
}
#endif

TEST_F(ChannelReadWrite, FailedReadIsAFileErrorAndLeavesTheBufferAlone) {
    enum class Failing { Seek, Read, Nothing };
    struct Case {
        const char* what;
        std::int32_t position;
        Failing failing;
        int seeks;                // the seeks tried; -1: not counted
        std::string then_at_zero;  // what a read at 0 gives next; empty: not tried
        std::string buffer = "?";  // one byte, the conversion's way, or several
    };
    const Case cases[] = {
        {"the first read seeks", 1, Failing::Seek, 1, ""},
        {"a failed seek", 2, Failing::Seek, 1, "A"},
        {"a failed read", 2, Failing::Read, -1, ""},
#ifndef _WIN32
        // A directory opens for reading here, but every read of it fails.
        {"a read of a directory", 1, Failing::Nothing, -1, ""},
        {"a read of several bytes of a directory", 1, Failing::Nothing, -1, "", "???"},
#endif
    };
    write_file(path("abc"), "ABC");
    fs::create_directory(path("sprites"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes.calls = 0;
        ASSERT_EQ(open_channel(1, path(c.failing == Failing::Nothing ? "sprites" : "abc"), Binary), NoError);
        Text buffer{std::string_view(c.buffer)};
        {
            PlatformOverride seek(&Platform::seek, c.failing == Failing::Seek ? failing_seek : real.seek);
            PlatformOverride read(&Platform::read_stream, c.failing == Failing::Read ? failing_read : real.read_stream);
            EXPECT_EQ(read_at(1, c.position, buffer), FileIoError);
            EXPECT_EQ(last_error(), FileIoError);
            EXPECT_EQ(buffer.view(), c.buffer);
            if (!c.then_at_zero.empty()) {
                EXPECT_EQ(read_bytes(1, 0), c.then_at_zero);
            }
        }
        if (c.seeks >= 0) {
            EXPECT_EQ(fakes.calls, c.seeks);
        }
        EXPECT_EQ(close_channel(1), NoError);
    }
}

#ifndef _WIN32
// A FIFO holding bytes: reading on would take them as the file's first bytes.
TEST_F(ChannelReadWrite, FirstReadOfAFifoFails) {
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
TEST_F(ChannelReadWrite, ReadAfterAWriteGetsTheFilesByteAtItsPosition) {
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

// Pieces of every size around the stream buffer's reach the file whole and
// in order, whether they fit what is left of the buffer, fill it to the
// last byte, overrun it or are larger than it; and reads of such sizes,
// from anywhere in the file, deliver its bytes and zeros past its end.
TEST_F(ChannelReadWrite, PiecesAndReadsOfAnySizeAroundTheBuffersKeepEveryByte) {
    const std::size_t sizes[] = {1, 2, 3, ChannelBufferSize - 3, 1, ChannelBufferSize, ChannelBufferSize + 1, 2,
                                 3 * ChannelBufferSize, 1, ChannelBufferSize - 1};
    std::string expected;
    ASSERT_EQ(open_channel(1, path("written"), Output), NoError);
    for (const std::size_t size : sizes) {
        std::string piece(size, '\0');
        for (char& byte : piece) byte = static_cast<char>('a' + expected.size() % 23 + (&byte - piece.data()) % 3);
        EXPECT_EQ(write_channel(1, piece), NoError);
        expected += piece;
    }
    EXPECT_EQ(close_channel(1), NoError);
    const std::string file = read_file(path("written"));
#ifdef _WIN32
    ASSERT_EQ(file.size(), expected.size());  // no LF among the bytes: the text mode adds nothing
#endif
    ASSERT_TRUE(file == expected) << file.size() << " bytes, not " << expected.size();

    ASSERT_EQ(open_channel(1, path("written"), Binary), NoError);
    const std::int32_t end = static_cast<std::int32_t>(expected.size());
    struct Read {
        std::int32_t position;
        std::size_t length;
    };
    const Read reads[] = {{1, ChannelBufferSize + 5}, {0, 7}, {2 * static_cast<std::int32_t>(ChannelBufferSize), 3},
                          {5, 2 * ChannelBufferSize}, {end - 10, ChannelBufferSize}, {0, 4}, {1, 1}};
    std::int32_t next = 1;
    for (const Read& read : reads) {
        const std::int32_t from = read.position > 0 ? read.position : next;
        SCOPED_TRACE(std::to_string(from) + ", " + std::to_string(read.length) + " bytes");
        std::string wanted = from <= end ? expected.substr(static_cast<std::size_t>(from - 1), read.length) : "";
        wanted.resize(read.length, '\0');
        EXPECT_TRUE(read_bytes(1, read.position, read.length) == wanted);
        next = from + static_cast<std::int32_t>(read.length);
    }
}

// Reads and writes that go on where the stream stands, with no place
// named, take turns on one stream: each goes on where the other stopped.
TEST_F(ChannelReadWrite, ReadsAndWritesGoOnWhereTheOtherStopped) {
    write_file(path("abcde"), "ABCDE");
    ASSERT_EQ(open_channel(1, path("abcde"), Binary), NoError);
    EXPECT_EQ(write_channel(1, "xy"), NoError);
    EXPECT_EQ(read_bytes(1, 0), "C");
    EXPECT_EQ(write_channel(1, "z"), NoError);
    EXPECT_EQ(read_bytes(1, 0), "E");
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(read_file(path("abcde")), "xyCzE");
}

// A stream that cannot turn from reading to writing, or back, takes no
// bytes where they could land in the wrong place: the call fails.
TEST_F(ChannelReadWrite, AReadOrWriteThatCannotTurnTheStreamFails) {
    write_file(path("abcde"), "ABCDE");
    ASSERT_EQ(open_channel(1, path("abcde"), Binary), NoError);
    EXPECT_EQ(read_bytes(1, 1), "A");
    {
        PlatformOverride turn(&Platform::seek_in_place, failing_seek_in_place);
        EXPECT_EQ(write_channel(1, "x"), FileIoError);
        EXPECT_EQ(write_channel(1, "x"), FileIoError);
    }
    EXPECT_EQ(write_channel(1, "x"), NoError);
    {
        PlatformOverride turn(&Platform::seek_in_place, failing_seek_in_place);
        Text buffer("?");
        EXPECT_EQ(read_at(1, 0, buffer), FileIoError);
        EXPECT_EQ(buffer.view(), "?");
    }
    EXPECT_EQ(read_bytes(1, 0), "C");
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(read_file(path("abcde")), "AxCDE");
}

TEST_F(ChannelReadWrite, ReadIntoAnEmptyBufferFailsAfterTheSeek) {
    write_file(path("abc"), "ABC");
    ASSERT_EQ(open_channel(1, path("abc"), Binary), NoError);
    Text empty;
    EXPECT_EQ(read_at(1, 3, empty), IllegalFunctionCall);
    EXPECT_EQ(last_error(), IllegalFunctionCall);
    EXPECT_EQ(read_bytes(1, 0), "C");
}

TEST_F(ChannelReadWrite, ClosedChannelRefusesReadsAndWritesButClosesQuietly) {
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

TEST_F(ChannelReadWrite, WritingNoBytesSucceedsWithoutAPlatformCall) {
    PlatformOverride counted(&Platform::write_stream, counted_write);
    ASSERT_EQ(open_channel(2, path("out.txt"), Output), NoError);
    EXPECT_EQ(write_channel(2, ""), NoError);
    EXPECT_EQ(fakes.calls, 0);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_TRUE(fs::exists(scratch / "out.txt"));
    EXPECT_EQ(read_file(scratch / "out.txt"), "");
}

}  // namespace
