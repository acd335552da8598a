// Files whose volume the platform cannot tell, as wine gives the standard
// streams of a program that a Unix shell started: the index alone decides,
// so a file that may be the input or a standard stream's is never emptied,
// and a file of another index still opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/platform_override.h"

namespace fs = std::filesystem;

namespace {

const Platform real = platform;

Stream* standard_output = nullptr;  // stands in for the redirected stream
Stream* standard_error = nullptr;
bool every_volume_unknown = false;     // else only the standard streams' are

// The real streams until redirect() swaps them.
Stream* fake_standard_output() { return standard_output != nullptr ? standard_output : real.standard_output_stream(); }
Stream* fake_standard_error() { return standard_error != nullptr ? standard_error : real.standard_error_stream(); }

// The real identity, less the volume where it is unknown; 0 stands in it,
// as wine reports it, unlike the volume of every other file.
FileLook identify_without_volume(Stream* stream) {
    FileLook look = real.identify_file(stream);
    if (look.identified && (every_volume_unknown || stream == standard_output || stream == standard_error)) {
        look.identity.volume = 0;
        look.identity.volume_known = false;
    }
    return look;
}

class UnknownVolume : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_start();
        every_volume_unknown = false;
        write_file(scratch / "input", "INPUT");
        write_file(scratch / "log.txt", "LOG");
        write_file(scratch / "other.asm", "OTHER");
        fs::create_hard_link(scratch / "input", scratch / "input link");
        fs::create_hard_link(scratch / "log.txt", scratch / "log link");
    }
    void TearDown() override {
        EXPECT_EQ(close_channel(0), NoError);
        for (Stream** stream : {&standard_output, &standard_error}) {
            if (*stream != nullptr) (void)real.close_file(*stream);
            *stream = nullptr;
        }
        start_console();
    }
    // The standard streams on files of the scratch folder, as redirections
    // made them.
    void redirect(const char* output, const char* error) {
        standard_output = real.create_missing_file(path(output).c_str(), FileAccess::Write, FileForm::Bytes).stream;
        if (standard_output == nullptr) standard_output = real.open_existing_file(path(output).c_str(), FileAccess::Write, FileForm::Bytes).stream;
        standard_error = real.create_missing_file(path(error).c_str(), FileAccess::Write, FileForm::Bytes).stream;
        if (standard_error == nullptr) standard_error = real.open_existing_file(path(error).c_str(), FileAccess::Write, FileForm::Bytes).stream;
        ASSERT_TRUE(standard_output != nullptr && standard_error != nullptr);
        start_console();  // which looks at standard output's file, as a run's start does
    }
    std::string path(const std::string& name) const { return (scratch / name).string(); }

    ScratchDirectory scratch;
    PlatformOverride<decltype(Platform::standard_output_stream)> output_{&Platform::standard_output_stream,
                                                                          fake_standard_output};
    PlatformOverride<decltype(Platform::standard_error_stream)> error_{&Platform::standard_error_stream,
                                                                        fake_standard_error};
    PlatformOverride<decltype(Platform::identify_file)> identify_{&Platform::identify_file,
                                                                   identify_without_volume};
};

TEST_F(UnknownVolume, AnOutputOfTheSameIndexIsRefusedAndAnotherOpens) {
    struct Case {
        const char* what;
        bool every_volume_unknown;
        const char* output;
        RuntimeErrorCode code;
    };
    const Case cases[] = {
        {"standard output's file by its name", false, "log.txt", FileIoError},
        {"standard output's file by another link", false, "log link", FileIoError},
        {"standard error's file", false, "errors.txt", FileIoError},
        {"the input by another link, its volume known", false, "input link", FileIoError},
        {"the input by another link, no volume known", true, "input link", FileIoError},
        {"standard output's file, no volume known", true, "log.txt", FileIoError},
        {"a file of another index", false, "other.asm", NoError},
        {"a file of another index, no volume known", true, "other.asm", NoError},
    };
    redirect("log.txt", "errors.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        every_volume_unknown = c.every_volume_unknown;
        write_file(scratch / "other.asm", "OTHER");
        const auto before = files_below(scratch.path());
        ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
        EXPECT_EQ(open_channel(2, path(c.output), Output), c.code);
        EXPECT_EQ(close_channel(0), NoError);
        auto expected = before;
        if (c.code == NoError) expected[c.output] = "";
        EXPECT_EQ(files_below(scratch.path()), expected);
    }
}

// CON: and ERR: on a standard stream whose file is the input would write the
// lines into it; on another file they go there.
TEST_F(UnknownVolume, AStandardStreamOnTheInputIsRefusedAsTheLinesChannel) {
    redirect("log.txt", "input");
    ASSERT_EQ(open_channel(1, path("input link"), Binary), NoError);
    EXPECT_EQ(open_channel(2, "ERR:", Output), FileIoError);
    ASSERT_EQ(open_channel(2, "CON:", Output), NoError);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(scratch / "input"), "INPUT");
}

}  // namespace
