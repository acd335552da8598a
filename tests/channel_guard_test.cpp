// The guard of the Output opens: an Output, or a CON: or ERR: channel, that
// may write into or replace the file of another channel or of a standard
// stream is refused and leaves every file as it was, unopened; what is
// nobody's file (a new file, the null device, a FIFO, a stream the platform
// cannot identify) stops nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/failure_record.h"
#include "support/channel_fakes.h"
#include "support/platform_override.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "support/child_process.h"
#include "support/utf8_paths.h"
#else
#include "runtime/windows/streams.h"

#include <windows.h>  // after the program's headers, whose names its byte would shadow
#endif

namespace fs = std::filesystem;

namespace {

// Identities as a fake identify_file gives them.
enum class Identities {
    Unknown,     // the platform cannot tell
    AllOneFile,  // every file is one and the same
    OneIndex,    // every file has index 1; the real index stands in the volume
};

// State of this file's fakes; reset before every test.
struct GuardFakes {
    Identities identities = Identities::Unknown;
    std::string designated_name;  // what an output's name has turned into
    int opened_to_write = 0;      // opens and creations that may write
};
GuardFakes guard_fakes;

FileIdentity faked(const FileIdentity& identity) {
    if (guard_fakes.identities == Identities::AllOneFile) return FileIdentity{FileKind::Regular, 1, 1};
    return FileIdentity{FileKind::Regular, identity.index, 1};
}
// A stream and a name are faked alike, so that the two agree.
FileLook fake_identify_file(Stream* stream) {
    FileLook look = real.identify_file(stream);
    if (guard_fakes.identities == Identities::Unknown || !look.identified) return {false, {}, {ReasonSource::CLibrary, EIO}};
    if (look.identity.kind == FileKind::Regular) look.identity = faked(look.identity);
    return look;
}
NameLook fake_identify_name(const char* name) {
    NameLook look = real.identify_name(name);
    if (!look.identified || look.link || look.identity.kind != FileKind::Regular) return look;
    if (guard_fakes.identities == Identities::Unknown) return {false, false, {}, 0, {ReasonSource::CLibrary, EIO}};
    look.identity = faked(look.identity);
    return look;
}
FileLook identify_all_but_the_standard_streams(Stream* stream) {
    if (stream == fakes.output || stream == fakes.error) return {false, {}, {ReasonSource::CLibrary, EBADF}};
    return real.identify_file(stream);
}
NameLook identify_the_designated_name(const char*) { return real.identify_name(guard_fakes.designated_name.c_str()); }
NameLook unidentifiable_name(const char*) { return {false, false, {}, 0, {ReasonSource::CLibrary, EIO}}; }
Opened counted_open_existing(const char* name, FileAccess access, FileForm form) {
    if (access != FileAccess::Read) ++guard_fakes.opened_to_write;
    return real.open_existing_file(name, access, form);
}
Opened counted_create_new_file(const char* name) {
    ++guard_fakes.opened_to_write;
    return real.create_new_file(name);
}

class ChannelGuard : public Channels {
protected:
    void SetUp() override {
        Channels::SetUp();
        guard_fakes = GuardFakes{};
    }
};

// Output replaces its file; the file an open channel holds, whichever its
// number, is refused under every name it has, and keeps its bytes.
TEST_F(ChannelGuard, OutputRefusesTheFileAnOpenChannelHolds) {
    fs::create_directory(scratch / "sprites");
    StandardOutputOverride standard_output(fake_output_stream);
    for (ChannelNumber holder : {1, 200}) {
        SCOPED_TRACE(holder);
        // The last round replaced the input with a new file, which the old
        // second name does not lead to.
        write_file(scratch / "sprites" / "input", "INPUT");
        fs::remove(scratch / "linked");
        fs::create_hard_link(scratch / "sprites" / "input", scratch / "linked");
        write_file(path("other"), "OTHER");
        ASSERT_EQ(open_channel(holder, path("sprites/input"), Binary), NoError);
        ASSERT_EQ(open_channel(2, "CON:", Output), NoError);
        for (const fs::path& name : {scratch / "sprites" / "input",
                                     scratch / "sprites" / ".." / "sprites" / "input", scratch / "linked"}) {
            for (char separator : {'/', '\\'}) {
                SCOPED_TRACE(with_separator(name, separator));
                set_last_error(NoError);
                EXPECT_EQ(open_channel(3, with_separator(name, separator), Output), FileIoError);
                EXPECT_EQ(last_error(), FileIoError);
                EXPECT_EQ(write_channel(3, "x"), IllegalFunctionCall);  // stays closed
            }
        }
        EXPECT_EQ(read_file(scratch / "sprites" / "input"), "INPUT");
        EXPECT_EQ(read_bytes(holder, 1), "I");

        for (const std::string& name : {path("other"), path("missing")}) {
            SCOPED_TRACE(name);
            ASSERT_EQ(open_channel(3, name, Output), NoError);
            EXPECT_EQ(close_channel(3), NoError);
            EXPECT_EQ(read_file(name), "");
        }
        ASSERT_EQ(close_channel(holder), NoError);  // once no channel holds it, it may be replaced
        ASSERT_EQ(open_channel(3, path("sprites/input"), Output), NoError);
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(read_file(scratch / "sprites" / "input"), "");
        fs::remove(path("missing"));
    }
}

// The check is made on the file the name leads to at the look, whatever it
// meant a moment before, and nothing is opened to write before it: a name
// that leads to the input, or that cannot be looked at, opens nothing.
TEST_F(ChannelGuard, OutputOpensNothingToWriteThatMayBeTheInput) {
    write_file(scratch / "ball.raw", "INPUT");
    write_file(scratch / "out.asm", "OLD");
    ASSERT_EQ(open_channel(1, path("ball.raw"), Binary), NoError);
    PlatformOverride open(&Platform::open_existing_file, counted_open_existing);
    PlatformOverride create(&Platform::create_new_file, counted_create_new_file);
    {
        guard_fakes.designated_name = path("ball.raw");
        PlatformOverride look(&Platform::identify_name, identify_the_designated_name);
        EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileIoError);
    }
    {
        PlatformOverride look(&Platform::identify_name, unidentifiable_name);
        EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileNotFound);
    }
    EXPECT_EQ(guard_fakes.opened_to_write, 0);
    EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
    EXPECT_EQ(read_file(scratch / "ball.raw"), "INPUT");
    EXPECT_EQ(read_file(scratch / "out.asm"), "OLD");
}

// One file is one volume and one index: files on two volumes whose indexes
// agree are two files, and that one is emptied. An Output that is refused
// has made no file: only a file that is there is looked at, and a missing
// one is created only when nothing can stop it.
TEST_F(ChannelGuard, OutputOnAFileThatMayBeTheInputIsRefusedAndMakesNoFile) {
    write_file(path("input"), "INPUT");
    write_file(path("other"), "OTHER");
    fs::create_hard_link(path("input"), path("linked"));
    struct Case {
        const char* what;
        std::string name;
        Identities identities;
        RuntimeErrorCode code;
    };
    std::vector<Case> cases = {
        {"the input under another name", path("linked"), Identities::OneIndex, FileIoError},
        {"a file that cannot be identified", path("other"), Identities::Unknown, FileNotFound},
        {"a file that looks like the input", path("other"), Identities::AllOneFile, FileIoError},
        {"a wildcard", path("*.asm"), Identities::OneIndex, FileNotFound},
        {"a question mark", path("ball?.asm"), Identities::OneIndex, FileNotFound},
        {"a missing folder", path("nowhere/out.asm"), Identities::OneIndex, FileNotFound},
#ifndef _WIN32
        {"a link to nothing", path("dangling"), Identities::OneIndex, FileNotFound},  // creating would follow it
#endif
        {"a file whose index agrees on another volume", path("other"), Identities::OneIndex, NoError},
    };
#ifndef _WIN32
    fs::create_symlink(path("elsewhere"), path("dangling"));
#endif
    PlatformOverride identify(&Platform::identify_file, fake_identify_file);
    PlatformOverride look(&Platform::identify_name, fake_identify_name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("other"), "OTHER");
        Files expected = files_below(scratch.path());
        if (c.code == NoError) expected[fs::path(c.name).filename().string()] = "";
        guard_fakes.identities = c.identities;
        ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
        EXPECT_EQ(open_channel(2, c.name, Output), c.code);
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(files_below(scratch.path()), expected);
        EXPECT_FALSE(fs::exists(fs::symlink_status(path("elsewhere"))));
    }
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    // A brand-new file is nobody's: it is never looked at, so it opens
    // whatever the identities say.
    guard_fakes.identities = Identities::AllOneFile;
    ASSERT_EQ(open_channel(2, path("new.asm"), Output), NoError);
    print_text(2, "new", false);
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("new.asm")), "new");
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

#ifdef _WIN32
// The file whose index gets a bit above bit 31; every other file's index
// below it agrees with its.
std::uint64_t index_with_high_bit = 0;
bool indexes_agreeing_below_bit_32(std::intptr_t handle, std::uint64_t* index) {
    std::uint64_t real_index = 0;
    if (!real.file_index(handle, &real_index)) return false;
    *index = 7 + (real_index == index_with_high_bit ? std::uint64_t{1} << 32 : 0);
    return true;
}

// A failed query of the index sets the thread's last error, as a Win32
// call does; the system's message for it is the line's reason.
bool index_not_ready(std::intptr_t, std::uint64_t*) {
    SetLastError(ERROR_NOT_READY);
    return false;
}

TEST_F(ChannelGuard, AFailedIndexQueryGivesItsOwnReason) {
    write_file(path("out.asm"), "OLD");
    PlatformOverride index(&Platform::file_index, index_not_ready);
    SetLastError(ERROR_ACCESS_DENIED);  // an earlier call's, which must not show
    EXPECT_EQ(open_channel(2, path("out.asm"), Output), FileNotFound);
    EXPECT_TRUE(last_failure().reason == (Reason{ReasonSource::System, ERROR_NOT_READY}));
    EXPECT_EQ(read_file(path("out.asm")), "OLD");
}

// File indexes are 64 bits wide: NTFS keeps a record's sequence number above
// bit 31, so two files whose indexes differ only there are two files, and
// one of them may replace while the other is the input. A cut index would
// take a file made in a reused record for the old one.
TEST_F(ChannelGuard, FilesWhoseIndexesDifferAboveBit31AreTwoFiles) {
    write_file(path("input"), "INPUT");
    write_file(path("out.asm"), "OLD");
    std::FILE* output = std::fopen(path("out.asm").c_str(), "rb");
    ASSERT_NE(output, nullptr);
    const FileLook look = platform.identify_file(stream_of(output));
    std::fclose(output);
    ASSERT_TRUE(look.identified);
    index_with_high_bit = look.identity.index;
    PlatformOverride index(&Platform::file_index, indexes_agreeing_below_bit_32);
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    ASSERT_EQ(open_channel(2, path("out.asm"), Output), NoError);
    print_text(2, "ab", true);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(path("out.asm")), "ab" + FileLineEnd);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}
#endif

#ifndef _WIN32
// The same in a whole run on real file systems: two fresh tmpfs, mounted in
// a mount namespace of the run's own, give their first files one inode
// number, and an output on the one is another file than the input on the
// other. The shell reports the two files' device and inode numbers, keeps a
// copy of what the output holds and ends with the program's status.
TEST(FilesOnTwoFileSystems, WithOneInodeNumberAreTwoFiles) {
    const std::string sprite = "\x3c\x7e\xff";
    ScratchDirectory folder;
    write_file(folder / "ball.raw", sprite);
    fs::create_directory(folder / "sprites");
    fs::create_directory(folder / "sources");
    const std::string script =
        "mount -t tmpfs sprites sprites && mount -t tmpfs sources sources && cp ball.raw sprites/ && "
        ": >sources/ball.asm && stat -c '%d %i' sprites/ball.raw sources/ball.asm >identities.txt || exit 99\n" +
        shell_start("\"$0\"") +
        " sprites/ball.raw -o sources/ball.asm; status=$?; cp sources/ball.asm converted.asm; exit $status";
    // Root mounts in a namespace of its own; another user needs a user
    // namespace too, in which it is root.
    std::vector<std::string> words = {"--mount"};
    if (geteuid() != 0) words = {"--user", "--map-root-user", "--mount"};
    words.insert(words.end(), {"/bin/sh", "-c", script, utf8_text(GLYPHFORM_PROGRAM)});
    const ProcessResult run = run_program("/usr/bin/unshare", words, folder.path());
    std::istringstream identities(read_file(folder / "identities.txt"));
    unsigned long long input_device = 0, input_inode = 0, output_device = 0, output_inode = 0;
    if (!(identities >> input_device >> input_inode >> output_device >> output_inode)) {
        if (geteuid() != 0) GTEST_SKIP() << "this user may not mount a tmpfs: " << run.error;
        FAIL() << "two tmpfs could not be mounted: " << run.error;
    }
    ASSERT_NE(input_device, output_device);
    ASSERT_EQ(input_inode, output_inode) << "the first files of two fresh tmpfs";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, Banner + converting_line("sprites/ball.raw") + Done);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(read_file(folder / "converted.asm"), sprite_source(sprite));
}
#endif

// The program's own standard output or error, when it is a file, holds the
// messages written so far: an Output on it is refused and empties nothing.
TEST_F(ChannelGuard, OutputRefusesTheFileOfAStandardStream) {
    StandardOutputOverride standard_output(fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    for (const char* stream : {"fake output", "fake error"}) {
        SCOPED_TRACE(stream);
        write_file(path(stream), "messages");
        EXPECT_EQ(open_channel(2, path(stream), Output), FileIoError);
        EXPECT_EQ(last_error(), FileIoError);
        EXPECT_EQ(read_file(path(stream)), "messages");
        EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
    }
}

// CON: and ERR: write into whatever their stream stands on: the file that a
// channel holds is refused there too, and keeps its bytes. (An Output
// channel holds a new file of its own, which no stream stood on before.)
TEST_F(ChannelGuard, StandardStreamOnAChannelsFileIsRefused) {
    write_file(path("input"), "INPUT");
    (void)real.close_file(fakes.output);
    (void)real.close_file(fakes.error);
    fakes.output = fakes.error = stream_on_existing(path("input"));
    ASSERT_NE(fakes.output, nullptr);
    StandardOutputOverride standard_output(fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    ASSERT_EQ(open_channel(5, path("input"), Binary), NoError);
    for (const char* device : {"CON:", "ERR:", "cons:", "\\dev\\con"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(open_channel(2, device, Output), FileIoError);
        EXPECT_EQ(last_error(), FileIoError);
        EXPECT_EQ(write_channel(2, "x"), IllegalFunctionCall);
    }
    EXPECT_EQ(close_channel(5), NoError);
    ASSERT_EQ(open_channel(2, "CON:", Output), NoError);  // no channel holds it any more
    EXPECT_EQ(close_channel(2), NoError);
    EXPECT_EQ(read_file(path("input")), "INPUT");
}

// A standard stream the platform cannot identify is nobody's file, or
// every output of such a run would be refused.
TEST_F(ChannelGuard, StandardStreamThatCannotBeIdentifiedStopsNothing) {
    StandardOutputOverride standard_output(fake_output_stream);
    PlatformOverride standard_error(&Platform::standard_error_stream, fake_error_stream);
    PlatformOverride identify(&Platform::identify_file, identify_all_but_the_standard_streams);
    write_file(path("input"), "INPUT");
    write_file(path("out"), "OLD");
    ASSERT_EQ(open_channel(1, path("input"), Binary), NoError);
    ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
    ASSERT_EQ(open_channel(3, "CON:", Output), NoError);
    ASSERT_EQ(open_channel(4, "ERR:", Output), NoError);
    EXPECT_EQ(close_channel(0), NoError);
    EXPECT_EQ(read_file(path("out")), "");
}

// Only a file is emptied, and only a file is somebody's: the null device
// and a FIFO take the lines as they are, held by another channel too, and
// stop no other open, not even a CON: whose stream stands on them.
TEST_F(ChannelGuard, DeviceOrFifoIsNobodysFileAndIsNeverEmptied) {
    struct Case {
        const char* what;
        std::string name;
        bool is_fifo;
    };
    std::vector<Case> cases = {{"the null device", NullDeviceName, false}};
#ifndef _WIN32
    cases.push_back({"a FIFO", path("fifo"), true});
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
#endif
    write_file(path("input"), "INPUT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        [[maybe_unused]] int reader = -1;
#ifndef _WIN32
        if (c.is_fifo) {
            reader = open(c.name.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        }
#endif
        ASSERT_EQ(open_channel(1, c.name, Binary), NoError);
        ASSERT_EQ(open_channel(2, path("out"), Output), NoError);
        ASSERT_EQ(open_channel(3, path("input"), Binary), NoError);
        ASSERT_EQ(open_channel(4, c.name, Output), NoError);
        print_text(4, "through", true);
        EXPECT_EQ(close_channel(4), NoError);
        (void)real.close_file(fakes.output);
        fakes.output = stream_on_existing(c.name);
        ASSERT_NE(fakes.output, nullptr);
        {
            StandardOutputOverride standard_output(fake_output_stream);
            EXPECT_EQ(open_channel(5, "CON:", Output), NoError);
        }
        EXPECT_EQ(close_channel(0), NoError);
        EXPECT_EQ(read_file(path("input")), "INPUT");
#ifndef _WIN32
        if (c.is_fifo) {
            char received[16] = {};
            EXPECT_EQ(read(reader, received, sizeof received), 8);
            EXPECT_STREQ(received, "through\n");
            close(reader);
        }
#endif
    }
}

}  // namespace
