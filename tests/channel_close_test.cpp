// Closing file channels: a close reports a file that lost lines, from a
// refused write, a failed close or a full device, and closes the channel
// all the same; the close of all channels closes the rest after a loss; a
// standard stream's close is never a failure; the exit hook closes what is
// still open at any end of the run.
#include <gtest/gtest.h>

#include <string>

#include "support/channel_fakes.h"
#include "support/child_process.h"
#include "support/platform_override.h"

namespace {

int counted_register_exit_hook(void (*)()) {
    ++fakes.calls;
    return 0;
}

using ChannelClose = Channels;

// Another channel, open beside the lossy one, keeps its lines and is closed
// by a close of all; a new stream on the lossy channel starts with a clean
// record.
TEST_F(ChannelClose, CloseReportsAFileThatLostDataAndClosesTheRest) {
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
        ASSERT_EQ(open_channel(1, path("lossy"), Output), NoError);
        // The table's last channel: the pass over all reaches it.
        ASSERT_EQ(open_channel(ChannelCount, path("healthy"), Output), NoError);
        {
            PlatformOverride write(&Platform::write_stream, c.write_refused ? refused_write : real.write_stream);
            print_text(1, "x", false);
            EXPECT_EQ(last_error(), c.write_refused ? FileIoError : NoError);
        }
        print_text(1, "y", false);  // the channel stayed open
        EXPECT_EQ(last_error(), NoError);
        print_text(ChannelCount, "kept", false);
        {
            PlatformOverride close(&Platform::close_file, c.write_refused ? real.close_file : failing_close_file);
            EXPECT_EQ(close_channel(c.closed), FileIoError);
            EXPECT_EQ(last_error(), FileIoError);
        }
        EXPECT_EQ(write_channel(1, "z"), IllegalFunctionCall);  // closed all the same
        if (c.closed == 0) {
            EXPECT_EQ(read_file(path("healthy")), "kept");
            EXPECT_EQ(write_channel(ChannelCount, "z"), IllegalFunctionCall);
        }
        ASSERT_EQ(open_channel(1, path("lossy"), Output), NoError);
        EXPECT_EQ(close_channel(1), NoError);
        EXPECT_EQ(close_channel(0), NoError);
    }
}

// A full device takes no byte: a piece of one or two bytes that finds the
// stream's buffer full writes it out first, and where that fails the piece
// is refused like any longer write; lines that wait in the buffer are lost
// at the close, of the channel or of all. The buffer holds at most 8192
// bytes, so one of that many pieces meets it full.
TEST_F(ChannelClose, CloseReportsTheLinesAFullDeviceLost) {
    struct Case {
        const char* what;
        bool fill_the_buffer;  // else one line waits in the buffer
        ChannelNumber closed;
    };
    const Case cases[] = {
        {"a short write onto a full buffer", true, 1},
        {"a line in the buffer, channel close", false, 1},
        {"a line in the buffer, close of all", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(open_channel(1, FullDeviceName, Output), NoError);
        if (c.fill_the_buffer) {
            std::size_t pieces = 0;
            while (pieces < ChannelBufferSize && write_channel(1, "ff") == NoError) ++pieces;
            EXPECT_LT(pieces, ChannelBufferSize) << "no piece was refused";
            EXPECT_EQ(last_error(), FileIoError);
        } else {
            print_text(1, "lost", true);
            EXPECT_EQ(last_error(), NoError);  // the bytes wait in the buffer
        }
        EXPECT_EQ(close_channel(c.closed), FileIoError);
        EXPECT_EQ(write_channel(1, "z"), IllegalFunctionCall);
    }
}

// A standard stream's close sends its lines on and judges whether they
// reached the stream, which stays open: it belongs to the process.
TEST_F(ChannelClose, StandardStreamCloseReportsALostLineAndKeepsTheStream) {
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
    EXPECT_EQ(fakes.calls, 0);
    EXPECT_EQ(read_file(path("fake output")), "y") << "the close flushes the stream";
}

TEST_F(ChannelClose, ExitHookClosesEveryChannelAndIsRegisteredOnceMore) {
    PlatformOverride register_hook(&Platform::register_exit_hook, counted_register_exit_hook);
    ASSERT_EQ(open_channel(1, path("out"), Output), NoError);
    ASSERT_EQ(open_channel(ChannelCount, path("last"), Output), NoError);
    print_text(1, "kept", true);
    print_text(ChannelCount, "last", false);
    close_all_channels();
    EXPECT_EQ(read_file(path("out")), "kept" + FileLineEnd);
    EXPECT_EQ(read_file(path("last")), "last");
    EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);
    EXPECT_EQ(write_channel(ChannelCount, "x"), IllegalFunctionCall);

    fakes.calls = 0;
    EXPECT_EQ(open_channel(1, "", Output), IllegalFunctionCall);  // registers all the same
    EXPECT_EQ(fakes.calls, 1);
    ASSERT_EQ(open_channel(1, path("out"), Output), NoError);
    EXPECT_EQ(fakes.calls, 1);
}

TEST_F(ChannelClose, EndRunClosesOpenChannelsThroughTheExitHook) {
    const ProcessResult run = run_program(RUNTIME_PROBE, {"exit-hook", path("out"), "left open"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "registrations 1\nclosed\n");
    EXPECT_EQ(read_file(path("out")), "left open" + FileLineEnd);
}

}  // namespace
