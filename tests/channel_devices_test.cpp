// The device names of an Output channel: CON: (also CONS: and \DEV\CON) and
// ERR: in any letter case write to the standard streams, which no close
// closes; a name that only starts like a device is a file; no device opens
// in Binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/channel_fakes.h"
#include "support/platform_override.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

Opened counted_open_pipe(const char* command) {
    ++fakes.calls;
    return real.open_pipe(command);
}

using ChannelDevices = Channels;

TEST_F(ChannelDevices, DeviceNamesInAnyLetterCaseUseTheStandardStreams) {
    struct Case {
        const char* name;
        bool is_error;
    };
    const Case cases[] = {
        {"CONS:", false},     {"cons:", false},     {"CON:", false}, {"Con:", false},
        {"\\DEV\\CON", false}, {"\\dev\\cOn", false}, {"ERR:", true},  {"eRr:", true},
    };
    StandardOutputOverride standard_output(fake_output_stream);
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
    EXPECT_EQ(fakes.calls, 0);  // the standard streams are never closed, only flushed
    EXPECT_EQ(read_file(path("fake output")), expected_output);
    EXPECT_EQ(read_file(path("fake error")), expected_error);
}

TEST_F(ChannelDevices, DeviceNamesAreRefusedInBinary) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride pipe(&Platform::open_pipe, counted_open_pipe);
    for (const char* name : {"CON:", "con:", "CONS:", "\\Dev\\Con", "ERR:", "PIPE:echo", "pipe:"}) {
        EXPECT_EQ(open_channel(1, name, Binary), IllegalFunctionCall) << name;
    }
    EXPECT_TRUE(fakes.opened_names.empty());
    EXPECT_EQ(fakes.calls, 0);
}

// A device name is the whole name, "PIPE:" only its first five bytes: a
// name that only starts like a device, or stops short of one, is a file
// name and goes to the platform's file calls, in either mode: an open, or
// for an output the look at the name.
TEST_F(ChannelDevices, NamesThatOnlyStartLikeADeviceAreFiles) {
    PlatformOverride open(&Platform::open_existing_file, recording_open_existing);
    PlatformOverride create(&Platform::create_missing_file, recording_create_missing);
    PlatformOverride look(&Platform::identify_name, recording_identify_name);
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
            fakes.opened_names.clear();
            const RuntimeErrorCode opened = open_channel(1, name, mode);
            EXPECT_NE(opened, IllegalFunctionCall);
            ASSERT_FALSE(fakes.opened_names.empty());
            EXPECT_EQ(fakes.opened_names[0], as_opened(name));
            close_channel(1);
        }
    }
    fs::current_path(previous_folder);
    EXPECT_EQ(fakes.calls, 0);
}

}  // namespace
