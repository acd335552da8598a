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
Opened counted_open_existing(const char* name, FileAccess access, FileForm form) {
    ++open_calls;
    return real.open_existing_file(name, access, form);
}
Opened counted_create_missing(const char* name, FileAccess access, FileForm form) {
    ++open_calls;
    return real.create_missing_file(name, access, form);
}
WriteResult counted_write(const void* bytes, std::size_t count, std::FILE* stream) {
    ++write_calls;
    return real.write_stream(bytes, count, stream);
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
    PlatformOverride<decltype(Platform::open_existing_file)> open_{&Platform::open_existing_file,
                                                                  counted_open_existing};
    PlatformOverride<decltype(Platform::create_missing_file)> create_{&Platform::create_missing_file,
                                                                     counted_create_missing};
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
    PlatformOverride counted(&Platform::write_stream, counted_write);
    ASSERT_EQ(open_channel(2, path("out.txt"), Output), NoError);
    EXPECT_EQ(write_channel(2, ""), NoError);
    EXPECT_EQ(write_calls, 0);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_TRUE(fs::exists(scratch / "out.txt"));
    EXPECT_EQ(read_file(scratch / "out.txt"), "");
}

// The races between a name's check and its use, made deterministic: the
// name changes just before the call that meets it.
std::string appearing_bytes;  // a file of the name appears before its creation
Opened create_missing_as_the_name_appears(const char* name, FileAccess access, FileForm form) {
    if (!appearing_bytes.empty()) {
        write_file(name, appearing_bytes);
        appearing_bytes.clear();
    }
    return real.create_missing_file(name, access, form);
}
std::string designated_name;  // what an output's name has turned into
Opened open_existing_of_the_designated_name(const char*, FileAccess access, FileForm form) {
    return real.open_existing_file(designated_name.c_str(), access, form);
}
int emptied = 0;
Outcome counted_empty_regular_file(std::FILE* stream) {
    ++emptied;
    return real.empty_regular_file(stream);
}
FileLook unidentifiable(std::FILE*) { return {false, {}, {}}; }

TEST_F(ChannelGaps, BinaryReadsAFileThatAppearsBeforeItsCreation) {
    PlatformOverride create(&Platform::create_missing_file, create_missing_as_the_name_appears);
    appearing_bytes = "SAVED";
    ASSERT_EQ(open_channel(1, path("ball.raw"), Binary), NoError);
    Text buffer(" ");
    ASSERT_EQ(read_at(1, 2, buffer), NoError);
    EXPECT_EQ(buffer.view(), "A");
    EXPECT_EQ(close_channel(1), NoError);
    EXPECT_EQ(read_file(scratch / "ball.raw"), "SAVED");
}

// The check is made on the file the open found, whatever the name meant a
// moment before; a file that cannot be identified may be the input.
TEST_F(ChannelGaps, OutputEmptiesNothingThatMayBeTheInput) {
    write_file(scratch / "ball.raw", "INPUT");
    write_file(scratch / "out.asm", "OLD");
    ASSERT_EQ(open_channel(1, path("ball.raw"), Binary), NoError);
    PlatformOverride empty(&Platform::empty_regular_file, counted_empty_regular_file);
    emptied = 0;
    {
        designated_name = path("ball.raw");
        PlatformOverride output(&Platform::open_existing_file, open_existing_of_the_designated_name);
        EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileIoError);
    }
    {
        PlatformOverride identity(&Platform::identify_file, unidentifiable);
        EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileIoError);
    }
    EXPECT_EQ(emptied, 0);
    EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
    EXPECT_EQ(read_file(scratch / "ball.raw"), "INPUT");
    EXPECT_EQ(read_file(scratch / "out.asm"), "OLD");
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
