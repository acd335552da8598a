// The file lookup: the first entry that matches a pattern and passes the
// attribute mask, a continued search with the stored mask, and the search
// left open between calls, on the real file system and on a scripted one.
#include "runtime/lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/fake_search.h"
#include "support/platform_override.h"
#include "support/unprivileged.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t ExistenceMask = 39;

// Ends any search a lookup left open: a pattern that matches nothing.
void close_open_search() { find_first_file("glyphform-no-such-entry.none", ExistenceMask); }

// Runs a test in `directory`, so that patterns can be relative.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& directory) : saved_(fs::current_path()) {
        fs::current_path(directory);
    }
    ~WorkingDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

void make_read_only(const fs::path& path) {
#ifdef _WIN32
    SetFileAttributesA(path.string().c_str(), FILE_ATTRIBUTE_READONLY);
#else
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
}

#ifdef _WIN32
constexpr const char* HiddenName = "hidden.raw";
#else
constexpr const char* HiddenName = ".hidden.raw";
#endif

// The attribute word the platform itself reports for `path`.
std::uint32_t platform_attributes(const fs::path& path) {
    FoundEntry entry = {};
    const std::intptr_t handle = platform.find_first(path.string().c_str(), &entry);
    EXPECT_GE(handle, 0) << path;
    if (handle >= 0) platform.find_close(handle);
    return entry.attributes;
}

// Every test starts with no search open, closed through the real platform.
class LookupTest : public testing::Test {
protected:
    LookupTest() { close_open_search(); }
};

class RealLookup : public LookupTest {
protected:
    RealLookup() : in_scratch_(scratch_.path()) {}
    // An open search must not outlive the directory it reads.
    ~RealLookup() override { close_open_search(); }

    ScratchDirectory scratch_;
    WorkingDirectory in_scratch_;
};

TEST_F(RealLookup, DirectoryIsSkippedUnlessAskedFor) {
    fs::create_directory("sprites");
    EXPECT_EQ(find_first_file("sprites", ExistenceMask).view(), "");
    EXPECT_EQ(find_first_file("sprites", DirectoryAttribute).view(), "sprites");
}

TEST_F(RealLookup, ResultHoldsNoDirectoryPart) {
    fs::create_directory("sprites");
    write_file(fs::path("sprites") / "ball.raw", "sprite");
    for (const char* pattern : {"sprites/ball.raw", "sprites\\ball.raw", "sprites\\b?ll.*",
                                "./sprites/ball.raw", ".\\sprites\\*.raw"}) {
        EXPECT_EQ(find_first_file(pattern, ExistenceMask).view(), "ball.raw") << pattern;
    }
    const std::string absolute = (scratch_.path() / "sprites" / "ball.raw").string();
    EXPECT_EQ(find_first_file(absolute, ExistenceMask).view(), "ball.raw") << absolute;
}

TEST_F(RealLookup, MissingEntriesGiveEmptyText) {
    fs::create_directory("sprites");
    for (const char* pattern : {"ball.raw", "*.raw", "sprites/ball.raw", "nowhere/*", "sprites/"}) {
        EXPECT_EQ(find_first_file(pattern, ExistenceMask).view(), "") << pattern;
    }
}

TEST_F(RealLookup, PlainHiddenAndReadOnlyFilesAreFound) {
    write_file("plain.raw", "p");
    write_file(HiddenName, "h");
    hide_file(HiddenName);
    write_file("locked.raw", "r");
    make_read_only("locked.raw");
    for (const char* name : {"plain.raw", HiddenName, "locked.raw"}) {
        EXPECT_EQ(find_first_file(name, ExistenceMask).view(), name);
    }
    EXPECT_EQ(platform_attributes("plain.raw") & (ReadOnlyAttribute | HiddenAttribute), 0u);
    EXPECT_NE(platform_attributes(HiddenName) & HiddenAttribute, 0u);
}

TEST_F(RealLookup, ReadOnlyFileCarriesItsBit) {
    as_unprivileged_user(scratch_.path(), [] {
        write_file("locked.raw", "r");
        make_read_only("locked.raw");
        EXPECT_NE(platform_attributes("locked.raw") & ReadOnlyAttribute, 0u);
    });
}

TEST_F(RealLookup, WildcardSearchGoesOnThroughAllMatches) {
    for (const char* name : {"a.raw", "b.raw", "c.raw"}) write_file(name, "x");
    write_file("other.bin", "x");
    std::vector<std::string> names;
    for (Text name = find_first_file("*.raw", ExistenceMask); !name.empty();
         name = find_first_file("", ExistenceMask)) {
        names.emplace_back(name.view());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.raw", "b.raw", "c.raw"}));
}

class FakedLookup : public LookupTest {
protected:
    FakeSearchInPlace fake_search_;
};

struct MaskCase {
    std::int32_t mask;
    std::uint32_t attributes;
    bool qualifies;
};

TEST_F(FakedLookup, EffectiveMaskDecidesWhichEntriesQualify) {
    const MaskCase cases[] = {
        {39, 0x00, true},   {39, 0x01, true},  {39, 0x02, true},  {39, 0x04, true},
        {39, 0x08, false},  {39, 0x10, false}, {39, 0x20, true},  {39, 0x40, false},
        {39, 0x80, false},  {39, 0x100, true}, {39, 0x80000000u, true},
        {39, 0x23, true},   {39, 0x30, false}, {39, 0x123, true}, {39, 0x140, false},
        // Without the directory bit the archive bit comes along, with it not.
        {0, 0x00, true},    {0, 0x20, true},   {0, 0x01, false},  {0, 0x10, false},
        {0x10, 0x10, true}, {0x10, 0x20, false}, {0x10, 0x30, false},
        {0x30, 0x30, true}, {0xff, 0xff, true},
        // Only the low eight bits of the mask count.
        {0x100, 0x20, true}, {0x110, 0x10, true}, {0x137, 0x08, false}, {-1, 0xffffffffu, true},
        {0x7fffff00, 0x01, false},
    };
    for (const MaskCase& row : cases) {
        script({reported_entry(row.attributes, "entry.raw")});
        EXPECT_EQ(find_first_file("*", row.mask).view(), row.qualifies ? "entry.raw" : "")
            << "mask " << row.mask << ", attributes 0x" << std::hex << row.attributes;
        // A lone entry that does not qualify ends the search there and then.
        const std::vector<std::string> expected =
            row.qualifies ? std::vector<std::string>{"first *"}
                          : std::vector<std::string>{"first *", "next 7", "close 7"};
        EXPECT_EQ(take_calls(), expected) << "mask " << row.mask;
        find_first_file("", 0);  // goes past the entry and closes the search
        fake_search = FakeSearch();
    }
}

TEST_F(FakedLookup, SubdirectoryBeforeFileYieldsTheFile) {
    script({reported_entry(0x10, "."), reported_entry(0x10, ".."), reported_entry(0x30, "sprites"), reported_entry(0x20, "ball.raw")});
    EXPECT_EQ(find_first_file("*", ExistenceMask).view(), "ball.raw");
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"first *", "next 7", "next 7", "next 7"}));
}

TEST_F(FakedLookup, PatternReachesThePlatformUnchanged) {
    script({reported_entry(0, "ball.raw")});
    for (const char* pattern : {"sprites\\ball.raw", "sprites/ball.raw", " ball.raw ", "*.RAW",
                                "\"ball.raw\""}) {
        find_first_file(pattern, ExistenceMask);
        EXPECT_EQ(fake_search.calls.back(), std::string("first ") + pattern);
    }
}

TEST_F(FakedLookup, FailedStartLeavesNoSearchOpen) {
    script({});
    EXPECT_EQ(find_first_file("missing.raw", ExistenceMask).view(), "");
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "");
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"first missing.raw"}));
}

TEST_F(FakedLookup, EmptyPatternWithNoSearchOpenCallsNothing) {
    PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, fake_allocate};
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "");
    EXPECT_EQ(find_first_file("", 0x10).view(), "");
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
}

// A search goes on with the mask it was started with, whatever mask the
// call that continues it names, skips what that mask refuses, and closes
// once no entry is left; with no search open an empty pattern calls nothing.
TEST_F(FakedLookup, ContinuedSearchUsesItsOwnMaskAndClosesAtItsEnd) {
    struct Step {
        const char* pattern;
        std::int32_t mask;
        std::string found;
        std::vector<std::string> calls;  // the platform calls this step makes
    };
    struct Case {
        const char* what;
        std::vector<FoundEntry> entries;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no entry qualifies",
         {reported_entry(0x10, "one"), reported_entry(0x08, "volume")},
         {{"*", ExistenceMask, "", {"first *", "next 7", "next 7", "close 7"}}, {"", ExistenceMask, "", {}}}},
        // The directory would qualify under the mask of these calls; the
        // search's own mask skips it.
        {"a later call names another mask",
         {reported_entry(0, "a.raw"), reported_entry(0x10, "sprites"), reported_entry(0x01, "b.raw")},
         {{"*", ExistenceMask, "a.raw", {"first *"}},
          {"", 0x10, "b.raw", {"next 7", "next 7"}},
          {"", 0x10, "", {"next 7", "close 7"}},
          {"", 0x10, "", {}}}},
        {"no qualifying entry after the last found",
         {reported_entry(0, "a.raw"), reported_entry(DirectoryAttribute, "sprites"),
          reported_entry(VolumeLabelAttribute, "label")},
         {{"*", ExistenceMask, "a.raw", {"first *"}},
          {"", ExistenceMask, "", {"next 7", "next 7", "next 7", "close 7"}},
          {"", ExistenceMask, "", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_search = FakeSearch();
        script(c.entries);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string("pattern \"") + step.pattern + "\", mask " + std::to_string(step.mask));
            EXPECT_EQ(find_first_file(step.pattern, step.mask).view(), step.found);
            EXPECT_EQ(take_calls(), step.calls);
        }
    }
}

TEST_F(FakedLookup, SecondLookupClosesTheFirstSearch) {
    script({reported_entry(0, "a.raw"), reported_entry(0, "b.raw")});
    EXPECT_EQ(find_first_file("a*", ExistenceMask).view(), "a.raw");
    EXPECT_EQ(find_first_file("b*", ExistenceMask).view(), "a.raw");
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"first a*", "close 7", "first b*"}));
    // The open search is the second one.
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "b.raw");
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"next 8"}));
}

// Patterns and names too long to be held without storage.
const std::string LongPattern = std::string(Text::InlineCapacity, '?') + "*";
const std::string LongName = std::string(Text::InlineCapacity, 'a') + ".raw";

TEST_F(FakedLookup, NoStorageForTheNameGivesEmptyTextAndKeepsTheSearch) {
    script({reported_entry(0, LongName.c_str()), reported_entry(0, "b.raw")});
    {
        PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, fake_allocate};
        fake_search.storage_after_first = false;
        EXPECT_EQ(find_first_file(LongPattern, ExistenceMask).view(), "");
    }
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"allocate", "first " + LongPattern, "allocate"}));
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "b.raw");
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"next 7"}));
}

TEST_F(FakedLookup, NoStorageForThePatternGivesEmptyText) {
    script({reported_entry(0, "a.raw")});
    PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, no_storage};
    EXPECT_EQ(find_first_file(LongPattern, ExistenceMask).view(), "");
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
}

// A lookup with a new pattern ends the search before it, also when it has
// no storage for its pattern: an empty pattern then goes on with nothing.
TEST_F(FakedLookup, NoStorageForThePatternStillEndsTheSearchBefore) {
    script({reported_entry(0, "a.raw"), reported_entry(0, "b.raw")});
    EXPECT_EQ(find_first_file("*", ExistenceMask).view(), "a.raw");
    {
        PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, no_storage};
        EXPECT_EQ(find_first_file(LongPattern, ExistenceMask).view(), "");
    }
    EXPECT_EQ(find_first_file("", ExistenceMask).view(), "");
    EXPECT_EQ(take_calls(), (std::vector<std::string>{"first *", "close 7"}));
}

// A pattern that is a text already reaches the platform as it is.
TEST_F(FakedLookup, APatternGivenAsATextTakesNoCopy) {
    script({reported_entry(0, "a.raw")});
    const Text pattern(LongPattern);
    PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, no_storage};
    EXPECT_EQ(find_first_file(pattern, ExistenceMask).view(), "a.raw");
    EXPECT_EQ(take_calls(), std::vector<std::string>{"first " + LongPattern});
}

// A short pattern and a short name are held without storage.
TEST_F(FakedLookup, ShortNamesNeedNoStorage) {
    script({reported_entry(0, "a.raw")});
    PlatformOverride<decltype(Platform::allocate)> allocate{&Platform::allocate, no_storage};
    EXPECT_EQ(find_first_file("*.raw", ExistenceMask).view(), "a.raw");
    EXPECT_EQ(take_calls(), std::vector<std::string>{"first *.raw"});
}

TEST_F(FakedLookup, NameFillingTheWholeRecordIsKept) {
    FoundEntry full = {};
    std::memset(full.name, 'n', sizeof full.name);
    fake_search.entries = {full};
    EXPECT_EQ(find_first_file("*", ExistenceMask).view(), std::string(sizeof full.name, 'n'));
}

}  // namespace
