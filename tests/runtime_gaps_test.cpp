// Failure paths of the channels and the lookup not reached elsewhere: no
// storage for a name, an unknown open mode, a write of no bytes, a stream
// that fails to read, and a continued search whose remaining entries all
// fail the mask.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/lookup.h"
#include "runtime/platform.h"
#include "support/child_process.h"
#include "support/fake_search.h"
#include "support/platform_override.h"

namespace fs = std::filesystem;

namespace {

const Platform real = platform;
int open_calls = 0;
int write_calls = 0;

void* no_storage(std::size_t) { return nullptr; }
std::FILE* counted_open_file(const char* name, const char* mode) {
    ++open_calls;
    return real.open_file(name, mode);
}
std::size_t counted_write(const void* bytes, std::size_t count, std::FILE* stream) {
    ++write_calls;
    return real.write(bytes, count, stream);
}

class ChannelGaps : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_start();
        open_calls = 0;
        write_calls = 0;
    }
    void TearDown() override { EXPECT_EQ(close_channel(0), NoError); }
    std::string path(const char* name) const { return (scratch / name).string(); }

    ScratchDirectory scratch;
    PlatformOverride<decltype(Platform::open_file)> open_{&Platform::open_file, counted_open_file};
};

TEST_F(ChannelGaps, NoStorageForTheNameOpensNothing) {
    {
        PlatformOverride storage(&Platform::allocate, no_storage);
        for (OpenMode mode : {Binary, Output}) {
            EXPECT_EQ(open_channel(1, path("ball.raw"), mode), FileNotFound);
            EXPECT_EQ(last_error(), FileNotFound);
        }
    }
    EXPECT_EQ(open_calls, 0);
    EXPECT_FALSE(fs::exists(scratch / "ball.raw"));
    EXPECT_EQ(write_channel(1, "x"), IllegalFunctionCall);  // still closed
}

TEST_F(ChannelGaps, UnknownModeIsRefused) {
    for (std::int32_t mode : {1, 2, 4, -1}) {
        EXPECT_EQ(open_channel(1, path("ball.raw"), static_cast<OpenMode>(mode)), IllegalFunctionCall)
            << mode;
    }
    EXPECT_EQ(open_calls, 0);
}

TEST_F(ChannelGaps, WritingNoBytesSucceedsWithoutAPlatformCall) {
    PlatformOverride counted(&Platform::write, counted_write);
    ASSERT_EQ(open_channel(2, path("out.txt"), Output), NoError);
    EXPECT_EQ(write_channel(2, ""), NoError);
    EXPECT_EQ(write_calls, 0);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_TRUE(fs::exists(scratch / "out.txt"));
    EXPECT_EQ(read_file(scratch / "out.txt"), "");
}

// The caller would empty the named file: a name it cannot look at must not
// pass for some other file.
TEST_F(ChannelGaps, NoStorageForTheNameCannotRuleTheFileOut) {
    write_file(scratch / "ball.raw", "x");
    ASSERT_EQ(open_channel(1, path("ball.raw"), Binary), NoError);
    EXPECT_FALSE(channel_holds_file(1, path("other.raw")));
    PlatformOverride storage(&Platform::allocate, no_storage);
    EXPECT_TRUE(channel_holds_file(1, path("ball.raw")));
    EXPECT_TRUE(channel_holds_file(1, path("other.raw")));
}

#ifndef _WIN32
// A directory opens for reading here, but every read of it fails; that must
// not pass for an empty file read as zeros.
TEST_F(ChannelGaps, ReadErrorOfTheRealStreamIsAFileError) {
    fs::create_directory(scratch / "sprites");
    ASSERT_EQ(open_channel(1, path("sprites"), Binary), NoError);
    Text buffer(" ");
    EXPECT_EQ(read_at(1, 1, buffer), FileIoError);
}
#endif

TEST(LookupGaps, ContinuingPastTheLastQualifyingEntryClosesTheSearch) {
    FakeSearchInPlace fake;
    script({entry(0, "a.raw"), entry(DirectoryAttribute, "sprites"), entry(VolumeLabelAttribute, "label")});
    constexpr std::int32_t ExistenceMask = 39;
    EXPECT_EQ(find_first_file("*", ExistenceMask).view(), "a.raw");
    EXPECT_EQ(take_calls(), std::vector<std::string>{"first *"});
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "");
    // Two entries skipped, none left, closed.
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"next 7", "next 7", "next 7", "close 7"}));
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "");
    EXPECT_EQ(take_calls(), std::vector<std::string>{});  // no search open: no platform call
}

}  // namespace
