// Closing file channels: a close reports a file that lost lines, from a
// refused write, a failed close or a full device, and closes the channel
// all the same; the close of all channels closes the rest after a loss; a
// standard stream's close is never a failure; the exit hook closes what is
// still open at any end of the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runtime/failure_record.h"
#include "runtime/new_files.h"
#include "support/channel_fakes.h"
#include "support/child_process.h"
#include "support/platform_override.h"
#include "support/reason_lines.h"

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
    StandardOutputOverride standard_output(fake_output_stream);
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

// Storage that held other bytes before: a name copied into it without its
// terminating zero would run on into them.
void* patterned_allocate(std::size_t size) {
    void* block = std::malloc(size);
    if (block != nullptr) std::memset(block, 'x', size);
    return block;
}

// A name too long to live inside its text takes storage; in storage that is
// not zero-filled the new file keeps its name all the same: a failed close
// removes the very new file, and the output keeps its bytes. The new file's
// name, ".glyphform-" and eight digits and ".new" in the output's folder, is
// made two bytes longer than a text holds, which Windows's 259 still allow.
TEST_F(ChannelClose, AFailedCloseRemovesANewFileWhoseNameTookStorage) {
    const std::size_t folder_length = Text::InlineCapacity + 2 - (1 + NewFileNameLength);  // with its separator
    const std::size_t scratch_length = scratch.path().string().size() + 1;
    ASSERT_LT(scratch_length, folder_length);
    const fs::path folder = scratch / std::string(folder_length - scratch_length, 'f');
    fs::create_directory(folder);
    write_file(folder / "out.asm", "OLD");
    PlatformOverride storage(&Platform::allocate, patterned_allocate);
    ASSERT_EQ(open_channel(1, (folder / "out.asm").string(), Output), NoError);
    {
        PlatformOverride write(&Platform::write_stream, refused_write);
        print_text(1, "partial", false);
    }
    EXPECT_EQ(close_channel(1), FileIoError);
    EXPECT_EQ(files_below(folder), (Files{{"out.asm", "OLD"}}));
}

// A lost line of CON: or ERR: is told of the stream it went to.
TEST_F(ChannelClose, ALostLineNamesTheStandardStreamItWentTo) {
    StandardOutputOverride standard_output(fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    const std::string full = platform_text({ReasonSource::CLibrary, ENOSPC});
    for (const auto& [device, stream] : {std::pair{"CON:", "standard output"}, std::pair{"ERR:", "standard error"}}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(open_channel(1, device, Output), NoError);
        {
            PlatformOverride write(&Platform::write_stream, refused_write);
            print_text(1, "x", false);
        }
        EXPECT_EQ(close_channel(1), FileIoError);
        EXPECT_EQ(describe_failure(last_failure()).view(), "cannot write the lines to " + std::string(stream) + ": " + full);
    }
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

// With standard error closed at the start, an Output file opened first
// does not take its place: ERR: opened later writes nowhere and says so,
// and the output holds its own lines alone.
TEST_F(ChannelClose, ErrOpenedAfterAnOutputWithStandardErrorClosedReachesNoFile) {
    ChildSetup closed_error;
    closed_error.error = StandardStream::Closed;
    const ProcessResult run = run_program(RUNTIME_PROBE, {"output-then-error", path("out.asm")}, {}, closed_error);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "error 3 output 0\n");
    EXPECT_EQ(read_file(path("out.asm")), "lines" + FileLineEnd);
}

// Runs the probe that leaves an Output file on `file` unfinished, `how`
// ("lost": closed after a failed close; "open": still open at the end),
// and ends the run with `status`; with `swap`, that file is moved onto the
// run's new file just before the run looks at it to remove it.
ProcessResult leave_unfinished(const std::string& file, const char* how, int status, const std::string& swap = {}) {
    std::vector<std::string> words = {"unfinished", file, how, std::to_string(status)};
    if (!swap.empty()) words.push_back(swap);
    return run_program(RUNTIME_PROBE, words);
}

// The name of an output holds either what it held before the run or the
// run's whole new file: a close that lost lines, or a run that fails with
// its output still open, removes the new file and leaves the old one, or
// none, as it was. A run that ends in success with its output open puts it
// in place. Nothing else is left in the folder.
TEST_F(ChannelClose, AnUnfinishedOutputKeepsWhatItHeld) {
    struct Case {
        const char* what;
        const char* before;  // the output's bytes before the run; null: no such file
        const char* how;
        int status;
        bool replaced;
    };
    const Case cases[] = {
        {"lines lost, no file before", nullptr, "lost", 1, false},
        {"lines lost, a file before", "OLD", "lost", 1, false},
        {"open at the failed end, no file before", nullptr, "open", 1, false},
        {"open at the failed end, a file before", "OLD", "open", 1, false},
        {"lines lost, then the run succeeds", "OLD", "lost", 0, false},
        {"open at a successful end", "OLD", "open", 0, true},
    };
    // Also named with the other system's separator before it, which the open
    // turns round.
    std::string other_spelling = path("out.asm");
    const char native = static_cast<char>(fs::path::preferred_separator);
    other_spelling[other_spelling.rfind(native)] = native == '/' ? '\\' : '/';
    for (const Case& c : cases) {
        for (const std::string& name : {path("out.asm"), other_spelling}) {
            SCOPED_TRACE(std::string(c.what) + ", named " + name);
            fs::remove(path("out.asm"));
            if (c.before != nullptr) write_file(path("out.asm"), c.before);
            Files expected = outputs_below(scratch.path());
            if (c.replaced) expected["out.asm"] = "partial";
            const ProcessResult run = leave_unfinished(name, c.how, c.status);
            EXPECT_EQ(run.exit_code, c.status) << run.output;
            EXPECT_EQ(outputs_below(scratch.path()), expected);
        }
    }
}

// Each of the outputs that a failed run left unfinished keeps what it held,
// and so does a second name of one of them.
TEST_F(ChannelClose, EveryUnfinishedOutputKeepsWhatItHeld) {
    for (int linked = 0; linked < 3; ++linked) {
        SCOPED_TRACE("output " + std::to_string(linked) + " has a second name");
        std::vector<std::string> words = {"unfinished-each"};
        for (int output = 0; output < 3; ++output) {
            const std::string name = path("out" + std::to_string(output) + ".asm");
            fs::remove(name);
            write_file(name, "OLD " + std::to_string(output));
            words.push_back(name);
        }
        fs::remove(path("second.asm"));
        fs::create_hard_link(words[1 + linked], path("second.asm"));
        const Files before = outputs_below(scratch.path());
        const ProcessResult run = run_program(RUNTIME_PROBE, words);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(outputs_below(scratch.path()), before);
    }
}

// A failed run removes nothing but its own new file, and that only while its
// name still leads to it: the output under a second name, or reached
// through a symbolic link, keeps its bytes, and the link keeps leading to
// it; a file that somebody moved onto the new file's name is left there.
TEST_F(ChannelClose, AFailedRunRemovesNothingButItsNewFile) {
    struct Case {
        const char* what;
        bool hard_link;      // other.asm is a second name of out.asm
        bool symbolic_link;  // out.asm is a link to other.asm
        bool swapped;        // other.asm is moved onto the new file before its removal
    };
    const Case cases[] = {
        {"a second name", true, false, false},
#ifndef _WIN32
        // wine neither makes a symbolic link for a Windows program nor shows
        // a Unix one as a reparse point: there the link is the file itself.
        {"a symbolic link", false, true, false},
#endif
        {"a file moved onto the new file", false, false, true},
    };
    for (const char* how : {"lost", "open"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            for (const auto& [name, bytes] : outputs_below(scratch.path())) fs::remove(scratch / name);
            fs::remove(path("out.asm"));  // a symbolic link, which is no file of the folder's
            write_file(path("other.asm"), c.swapped ? "SOMEBODY ELSE'S" : "OLD");
            if (!c.swapped) fs::remove(path("out.asm"));
            if (c.swapped) write_file(path("out.asm"), "OLD");
            if (c.hard_link) fs::create_hard_link(path("other.asm"), path("out.asm"));
            if (c.symbolic_link) fs::create_symlink(path("other.asm"), path("out.asm"));
            const ProcessResult run =
                leave_unfinished(path("out.asm"), how, 1, c.swapped ? path("other.asm") : std::string());
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(fs::is_symlink(path("out.asm")), c.symbolic_link);
            EXPECT_EQ(read_file(path("out.asm")), "OLD");
            // Under wine no file can be moved onto one that a stream holds,
            // even one that shares its deletion: the swap fails while the
            // new file is open.
            const bool swap_failed = c.swapped && fs::exists(path("other.asm"));
#ifndef _WIN32
            EXPECT_FALSE(swap_failed);
#endif
            EXPECT_EQ(fs::exists(path("other.asm")), !c.swapped || swap_failed);
            Files left = outputs_below(scratch.path());
            left.erase("out.asm");
            left.erase("other.asm");
            if (c.swapped && !swap_failed) {
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left.begin()->first.rfind(".glyphform-", 0), 0u) << left.begin()->first;
                EXPECT_EQ(left.begin()->second, "SOMEBODY ELSE'S");
            } else {
                EXPECT_EQ(left, Files{});
            }
        }
    }
}

}  // namespace
