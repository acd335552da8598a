// Closing file channels: a close reports a file that lost lines, from a
// refused write, a failed close or a full device, and closes the channel
// all the same; the close of all channels closes the rest after a loss; a
// standard stream's close is never a failure; the exit hook closes what is
// still open at any end of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/channel_fakes.h"
#include "support/child_process.h"
#include "support/platform_override.h"

namespace fs = std::filesystem;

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

// Runs the probe that leaves an Output file on `file` unfinished, `how`
// ("lost": closed after a failed close; "open": still open at the end),
// and ends the run with `status`.
ProcessResult leave_unfinished(const std::string& file, const char* how, int status, const std::string& swap = {}) {
    std::vector<std::string> words = {"unfinished", file, how, std::to_string(status)};
    if (!swap.empty()) words.push_back(swap);
    return run_program(RUNTIME_PROBE, words);
}

// A failed run leaves no half-written file under the output's name: the
// file that it created, or emptied, and did not finish is removed. A run
// that succeeds keeps it, whatever it lost.
TEST_F(ChannelClose, AFailedRunRemovesTheOutputItLeftUnfinished) {
    struct Case {
        const char* what;
        const char* before;  // the output's bytes before the run; null: no such file
        const char* how;
        int status;
        bool kept;
    };
    const Case cases[] = {
        {"lines lost, a new file", nullptr, "lost", 1, false},
        {"lines lost, an emptied file", "OLD", "lost", 1, false},
        {"open at the failed end, a new file", nullptr, "open", 1, false},
        {"open at the failed end, an emptied file", "OLD", "open", 1, false},
        {"lines lost, then the run succeeds", "OLD", "lost", 0, true},
        {"open at a successful end", nullptr, "open", 0, true},
    };
    // Also named with the other system's separator before it, which the open
    // turns round, and so does the removal.
    std::string other_spelling = path("out.asm");
    const char native = static_cast<char>(fs::path::preferred_separator);
    other_spelling[other_spelling.rfind(native)] = native == '/' ? '\\' : '/';
    for (const Case& c : cases) {
        for (const std::string& name : {path("out.asm"), other_spelling}) {
            SCOPED_TRACE(std::string(c.what) + ", named " + name);
            fs::remove(path("out.asm"));
            if (c.before != nullptr) write_file(path("out.asm"), c.before);
            const ProcessResult run = leave_unfinished(name, c.how, c.status);
            EXPECT_EQ(run.exit_code, c.status);
            EXPECT_EQ(run.output, "incomplete no\n");
            EXPECT_EQ(fs::exists(path("out.asm")), c.kept);
            if (c.kept) {
                EXPECT_EQ(read_file(path("out.asm")), "partial");
            }
        }
    }
}

// Each of the outputs that a failed run left unfinished is removed, and one
// that has a second name is left as written, wherever it stands among them.
TEST_F(ChannelClose, AFailedRunRemovesEveryOutputItLeftUnfinished) {
    for (int linked = 0; linked < 3; ++linked) {
        SCOPED_TRACE("output " + std::to_string(linked) + " has a second name");
        std::vector<std::string> words = {"unfinished-each"};
        for (int output = 0; output < 3; ++output) {
            const std::string name = path("out" + std::to_string(output) + ".asm");
            fs::remove(name);
            write_file(name, "OLD");
            words.push_back(name);
        }
        fs::remove(path("second.asm"));
        fs::create_hard_link(words[1 + linked], path("second.asm"));
        const ProcessResult run = run_program(RUNTIME_PROBE, words);
        EXPECT_EQ(run.exit_code, 1);
        for (int output = 0; output < 3; ++output) {
            EXPECT_EQ(fs::exists(words[1 + output]), output == linked) << output;
        }
        EXPECT_EQ(read_file(path("second.asm")), "partial");
    }
}

// Only a regular file that the run itself created or emptied is removed,
// and only under its only name, reached directly: a file with a second
// name, or reached through a symbolic link, is left as written and said to
// be incomplete; a name that leads to another file by the time of the
// removal keeps that file.
TEST_F(ChannelClose, AFailedRunRemovesNothingButTheFileItWrote) {
    struct Case {
        const char* what;
        bool hard_link;   // other.asm is a second name of out.asm
        bool symbolic_link;  // out.asm is a link to other.asm
        bool swapped;     // other.asm is moved onto out.asm after the failure
        const char* incomplete;
        std::string out_after;
        std::string other_after;  // empty: no such file
    };
    const Case cases[] = {
        {"a second name", true, false, false, "yes", "partial", "partial"},
#ifndef _WIN32
        // wine neither makes a symbolic link for a Windows program nor shows
        // a Unix one as a reparse point: there the link is the file itself.
        {"a symbolic link", false, true, false, "yes", "partial", "partial"},
#endif
        {"a name swapped before the removal", false, false, true, "no", "SOMEBODY ELSE'S", ""},
    };
    for (const char* how : {"lost", "open"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            fs::remove(path("out.asm"));
            write_file(path("other.asm"), c.swapped ? "SOMEBODY ELSE'S" : "OLD");
            if (c.hard_link) fs::create_hard_link(path("other.asm"), path("out.asm"));
            if (c.symbolic_link) fs::create_symlink(path("other.asm"), path("out.asm"));
            const ProcessResult run =
                leave_unfinished(path("out.asm"), how, 1, c.swapped ? path("other.asm") : std::string());
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.output, std::string("incomplete ") + c.incomplete + "\n");
            EXPECT_EQ(fs::is_symlink(path("out.asm")), c.symbolic_link);
            EXPECT_EQ(read_file(path("out.asm")), c.out_after);
            EXPECT_EQ(fs::exists(path("other.asm")), !c.other_after.empty());
            EXPECT_EQ(read_file(path("other.asm")), c.other_after);
        }
    }
}

}  // namespace
