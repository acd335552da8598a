// What the tests of the numbered file channels share: the fixture that
// starts every test with a fresh channel table and fresh fakes, the fakes
// of the platform's opens and standard streams that several of them swap
// in, and the reading of bytes through a channel.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/channels.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/platform.h"
#include "runtime/runtime_start.h"
#include "support/devices.h"
#include "support/files.h"
#include "support/platform_override.h"
#include "support/program_texts.h"

// The table as the platform filled it, for fakes that pass calls on.
inline const Platform real = platform;

// What the shared fakes below record and how they behave.
struct ChannelFakes {
    std::vector<std::string> opened_names;
    std::vector<std::string> opened_modes;  // "existing read", "create read-write", ...
    bool read_only_files = false;           // an existing file opens for reading alone
    int calls = 0;                          // calls of the counting fakes
    Stream* output = nullptr;            // stands in for standard output, or a pipe
    Stream* error = nullptr;             // stands in for standard error
};
inline ChannelFakes fakes;

inline const char* access_name(FileAccess access) {
    switch (access) {
        case FileAccess::Read: return "read";
        case FileAccess::ReadWrite: return "read-write";
        case FileAccess::Write: return "write";
    }
    return "?";
}
inline Opened recording_open_existing(const char* name, FileAccess access, FileForm form) {
    fakes.opened_names.push_back(name);
    fakes.opened_modes.push_back(std::string("existing ") + access_name(access));
    if (fakes.read_only_files && access != FileAccess::Read) return {nullptr, {ReasonSource::CLibrary, EACCES}};
    return real.open_existing_file(name, access, form);
}
inline Opened recording_create_missing(const char* name, FileAccess access, FileForm form) {
    fakes.opened_names.push_back(name);
    fakes.opened_modes.push_back(std::string("create ") + access_name(access));
    return real.create_missing_file(name, access, form);
}
inline NameLook recording_identify_name(const char* name) {
    fakes.opened_names.push_back(name);
    fakes.opened_modes.push_back("look");
    return real.identify_name(name);
}
inline Opened recording_create_new_file(const char* name) {
    fakes.opened_names.push_back(name);
    fakes.opened_modes.push_back("new write");
    return real.create_new_file(name);
}
inline Stream* fake_output_stream() { return fakes.output; }

// Standard output swapped for `stream` for the life of a scope, and the
// console started again around the swap, as a run starts: the console and
// the guard of the opens know standard output's file from that start.
class StandardOutputOverride {
public:
    explicit StandardOutputOverride(Stream* (*stream)()) : swap_(&Platform::standard_output_stream, stream) {
        start_console();
    }

private:
    struct StartAgain {
        ~StartAgain() { start_console(); }
    } start_again_;  // after the swap is undone
    PlatformOverride<decltype(Platform::standard_output_stream)> swap_;
};

// What a folder of the fixture holds but the files that stand in for the
// standard streams.
inline Files outputs_below(const std::filesystem::path& folder) {
    Files files = files_below(folder);
    files.erase("fake output");
    files.erase("fake error");
    return files;
}
inline Stream* fake_error_stream() { return fakes.error; }
inline WriteResult refused_write(const void*, std::size_t, Stream*) {
    return {WriteOutcome::Failed, {ReasonSource::CLibrary, ENOSPC}};
}
inline Outcome counted_close_file(Stream* stream) {
    ++fakes.calls;
    return real.close_file(stream);
}
inline Outcome failing_close_file(Stream* stream) {
    (void)real.close_file(stream);  // released all the same, as a failed close is
    return {false, {ReasonSource::CLibrary, EIO}};
}

// The name with every separator turned one way.
inline std::string with_separator(const std::filesystem::path& path, char separator) {
    std::string name = path.string();
    for (char& at : name) {
        if (at == '/' || at == '\\') at = separator;
    }
    return name;
}

// The name as the platform's open receives it.
inline std::string as_opened(const std::filesystem::path& path) {
    return with_separator(path, static_cast<char>(std::filesystem::path::preferred_separator));
}

// Reads `length` bytes at `position`. The byte after the buffer starts as a
// mark, so that the zero written over it shows.
inline std::string read_bytes(ChannelNumber channel, std::int32_t position, std::size_t length = 1) {
    Text buffer{std::string(length, '?')};
    buffer.data()[length] = '#';
    EXPECT_EQ(read_at(channel, position, buffer), NoError);
    EXPECT_EQ(buffer.data()[length], '\0');
    return std::string(buffer.view());
}

// Every test starts with every channel closed, the shared fakes reset and
// two files of its scratch folder, "fake output" and "fake error", open for
// the fakes of the standard streams; a test that swaps in fakes of its own
// resets their state in its own fixture. Every channel is closed again at
// the end.
class Channels : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_start();
        fakes = ChannelFakes{};
        fakes.output = made_stream("fake output");
        fakes.error = made_stream("fake error");
        ASSERT_TRUE(fakes.output != nullptr && fakes.error != nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(close_channel(0), NoError);
        if (fakes.error != nullptr && fakes.error != fakes.output) (void)real.close_file(fakes.error);
        if (fakes.output != nullptr) (void)real.close_file(fakes.output);
        fakes = ChannelFakes{};
    }
    std::string path(const std::string& name) const { return (scratch / name).string(); }
    // A stream of the platform's on a new file of the scratch folder, and
    // one that writes an existing file.
    Stream* made_stream(const std::string& name) const {
        return real.create_missing_file(path(name).c_str(), FileAccess::ReadWrite, FileForm::Bytes).stream;
    }
    static Stream* stream_on_existing(const std::string& name) {
        return real.open_existing_file(name.c_str(), FileAccess::Write, FileForm::Bytes).stream;
    }

    ScratchDirectory scratch;
};
