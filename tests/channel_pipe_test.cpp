// The PIPE: channel: the command named after "PIPE:" gets the lines on its
// standard input, the close waits for it, and the close reports lost lines:
// a command that failed or was not there, or a write that failed while the
// command still read; a command that stopped reading is judged by its
// status alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/channel_fakes.h"
#include "support/platform_override.h"

#ifndef _WIN32
#include <signal.h>
#endif

using namespace std::string_literals;

namespace {

Opened fake_open_pipe(const char*) { return {fakes.output, {}}; }
Opened no_pipe(const char*) { return {nullptr, {ReasonSource::CLibrary, EMFILE}}; }
CommandEnd counted_close_pipe(Stream* stream) {
    ++fakes.calls;
    return real.close_pipe(stream);
}
CommandEnd failing_fake_close_pipe(Stream*) {
    ++fakes.calls;
    return {true, 1, {}};
}
WriteResult failing_flush(Stream*) { return {WriteOutcome::Failed, {ReasonSource::CLibrary, EIO}}; }
WriteResult failing_write(const void*, std::size_t, Stream*) {
    return {WriteOutcome::Failed, {ReasonSource::CLibrary, EIO}};
}

using ChannelPipe = Channels;

// A failed write is a reader gone by the C library's EPIPE or either of
// Windows's codes for a pipe whose reader has gone or is closing it, which
// wine never gives; any other failure lost the bytes.
TEST(FailedWrite, IsAReaderGoneOnlyForThePipeCodes) {
    struct Case {
        int c_library_error;
        std::uint32_t system_error;
        WriteOutcome outcome;
    };
    const Case cases[] = {
        {EPIPE, 0, WriteOutcome::ReaderGone},
        {EPIPE, SystemBrokenPipe, WriteOutcome::ReaderGone},
        {EINVAL, SystemNoData, WriteOutcome::ReaderGone},
        {0, SystemBrokenPipe, WriteOutcome::ReaderGone},
        {ENOSPC, 0, WriteOutcome::Failed},
        {EIO, 112, WriteOutcome::Failed},  // ERROR_DISK_FULL
        {0, 0, WriteOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.c_library_error) + ", " + std::to_string(c.system_error));
        EXPECT_EQ(failed_write_outcome(c.c_library_error, c.system_error), c.outcome);
    }
}

TEST_F(ChannelPipe, PipeFeedsTheCommandAndCloseWaitsForIt) {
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
    EXPECT_EQ(fakes.calls, 1);
    EXPECT_EQ(read_file(path("piped")), "one" + FileLineEnd + "two" + FileLineEnd);
}

TEST_F(ChannelPipe, PipeWithoutAStreamIsNotFound) {
    PlatformOverride open(&Platform::open_pipe, no_pipe);
    EXPECT_EQ(open_channel(4, "PIPE:anything", Output), FileNotFound);
    EXPECT_EQ(last_error(), FileNotFound);
    EXPECT_EQ(write_channel(4, "x"), IllegalFunctionCall);
}

TEST_F(ChannelPipe, ClosingEveryChannelOnlyForgetsAPipe) {
    PlatformOverride open(&Platform::open_pipe, fake_open_pipe);
    PlatformOverride close(&Platform::close_pipe, failing_fake_close_pipe);
    ASSERT_EQ(open_channel(1, path("file"), Output), NoError);
    ASSERT_EQ(open_channel(2, "PIPE:anything", Output), NoError);
    print_text(1, "f", true);
    print_text(2, "p", true);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(fakes.calls, 0);
    EXPECT_EQ(read_file(path("file")), "f" + FileLineEnd);
    EXPECT_EQ(read_file(path("fake output")), "");

    ASSERT_EQ(open_channel(2, "PIPE:anything", Output), NoError);
    EXPECT_EQ(close_channel(2), FileIoError);  // but its own close waits and looks
    EXPECT_EQ(fakes.calls, 1);
}

// The command's end is part of the pipe's close: a command that fails, or
// that is not there, lost the lines.
TEST_F(ChannelPipe, PipeCloseReportsACommandThatFailed) {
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
// lines that follow can only fail too, even where the platform names
// another cause, yet the command's status alone decides the close.
TEST_F(ChannelPipe, PipeCloseFollowsTheStatusOfACommandThatStoppedReading) {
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
        {
            PlatformOverride write(&Platform::write_stream, failing_write);
            EXPECT_EQ(write_channel(3, "two"), FileIoError);
        }
        EXPECT_EQ(close_channel(3), c.closed);
    }
}

// A pipe's write or flush that fails while the command still reads has lost
// lines, whatever the command's status.
TEST_F(ChannelPipe, PipeCloseReportsAFailedWriteToACommandThatReads) {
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

}  // namespace
