// The directory search that the POSIX build supplies: wildcard matching,
// the attribute word of each kind of entry, patterns with folders, and the
// handles of open searches.
#include "runtime/posix/search.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/lookup.h"
#include "support/files.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardMatch, FollowsTheTable) {
    // The last two rows of the table keep this string's c_str(), so it has to outlive the loop and
    // stay unchanged.
    const std::string many_a(200, 'a');
    // Only '*' and '?' are special; the rows with "[a]" and a backslash expect those bytes to
    // stand for themselves. "*ab" against "aab" needs the star to be widened: taking nothing, it
    // matches 'a' and then fails on the second 'a', so it must take one byte and try again.
    // "*ll*ll*" fails on "ball.l" because after the first "ll" only ".l" is left.
    const MatchCase cases[] = {
        {"ball.raw", "ball.raw", true},    {"ball.raw", "ball.ra", false},
        {"ball.ra", "ball.raw", false},    {"ball.raw", "Ball.raw", false},
        {"*", "", true},                   {"*", "anything", true},
        {"", "", true},                    {"", "a", false},
        {"?", "", false},                  {"?", "a", true},
        {"?", "ab", false},                {"b?ll.raw", "bell.raw", true},
        {"*.raw", "ball.raw", true},       {"*.raw", "ball.raw.out", false},
        {"*.raw*", "ball.raw.out", true},  {"*.*", "noextension", false},
        {"b*l*.r?w", "ball.raw", true},    {"*ll*ll*", "ball.l", false},
        {"*ab", "aab", true},              {"a*b*c", "abcbc", true},
        {"a*b*c", "acb", false},           {"**", "x", true},
        {"*?", "", false},                 {"*?*", "x", true},
        {".*", ".hidden", true},           {".*", "visible", false},
        {"*\\*", "a\\b", true},           {"[a]", "a", false},
        {"[a]", "[a]", true},
        // Star runs that would explode a backtracking matcher.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", many_a.c_str(), false},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a", many_a.c_str(), true},
    };
    for (const MatchCase& row : cases) {
        EXPECT_EQ(wildcard_match(row.pattern, row.name), row.matches)
            << '"' << row.pattern << "\" against \"" << row.name << '"';
    }
}

// Every entry a search reports, name by name; empty when it finds none.
std::map<std::string, std::uint32_t> all_matches(const std::string& pattern) {
    // The keys are unique, so a name reported twice makes emplace return false and fails the
    // calling test.
    std::map<std::string, std::uint32_t> found;
    FoundEntry entry = {};
    const std::intptr_t search = posix_find_first(pattern.c_str(), &entry);
    // A negative handle means that no search was opened, so there is nothing to close on this
    // path.
    if (search < 0) return found;
    // posix_find_first has already filled the record with the first match, so the body runs once
    // before the first call for a next one.
    do {
        EXPECT_TRUE(found.emplace(entry.name, entry.attributes).second) << entry.name;
    } while (posix_find_next(search, &entry) == 0);
    EXPECT_NE(posix_find_next(search, &entry), 0);  // stays at its end
    EXPECT_EQ(posix_find_close(search), 0);
    return found;
}

using Entries = std::map<std::string, std::uint32_t>;

class PosixSearch : public testing::Test {
protected:
    // Joined as plain text, not as an fs::path, so that doubled slashes, backslashes and a
    // trailing separator reach the search exactly as a test wrote them. An empty argument gives
    // the folder's path with a slash at its end.
    std::string at(const std::string& relative) const { return scratch_.path().string() + "/" + relative; }
    ScratchDirectory scratch_;
};

TEST_F(PosixSearch, AttributeWordsByKind) {
    write_file(scratch_ / "ball.raw", "x");
    write_file(scratch_ / ".hidden", "x");
    fs::create_directory(scratch_ / "sprites");
    fs::create_directory(scratch_ / ".config");
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
    fs::create_symlink("ball.raw", scratch_ / "to-file");
    fs::create_symlink("sprites", scratch_ / "to-directory");
    fs::create_symlink("missing", scratch_ / "dangling");
    // The words combine: a folder gives 0x10 and a leading dot 0x02, so ".config", "." and ".."
    // give 0x12. A link reports the word of what it leads to, and one that leads nowhere shares
    // 0x40 with the FIFO.
    const Entries expected = {
        {".", 0x12},       {"..", 0x12},     {"ball.raw", 0x00},     {".hidden", 0x02},
        {"sprites", 0x10}, {".config", 0x12}, {"pipe", 0x40},        {"to-file", 0x00},
        {"to-directory", 0x10}, {"dangling", 0x40},
    };
    EXPECT_EQ(all_matches(at("*")), expected);
    // Each name on its own, without a scan, reports the same word.
    for (const auto& [name, attributes] : expected) {
        EXPECT_EQ(all_matches(at(name)), (Entries{{name, attributes}})) << name;
    }
    EXPECT_EQ(all_matches("/dev/null"), (Entries{{"null", 0x40}}));
    // The lookup for an input passes over them, so no FIFO is ever opened.
    for (const char* name : {"pipe", "dangling", "sprites", "to-directory"}) {
        // 39 is 0x27, which has neither the 0x40 of the first two entries nor the 0x10 of the
        // folder and the link to it.
        EXPECT_EQ(find_first_file(at(name), 39).view(), "") << name;
    }
}

// As on Windows, the bit is the file's own: a file whose mode lets no one
// write it is read-only for root as well, and one that someone may write is
// not, even for a user who may not.
TEST_F(PosixSearch, FileThatNoOneMayWriteIsReadOnly) {
    using fs::perms;
    // The lambda runs twice, first as the user who started the tests and then as an unprivileged
    // one, and the words expected are the same both times.
    const auto checks = [&] {
        write_file(scratch_ / "plain.raw", "x");
        write_file(scratch_ / "locked.raw", "x");
        write_file(scratch_ / "others.raw", "x");
        fs::permissions(scratch_ / "locked.raw", perms::owner_read | perms::group_read | perms::others_read);
        // Mode 0402: the owner may not write the file but others may, so it does not count as
        // read-only.
        fs::permissions(scratch_ / "others.raw", perms::owner_read | perms::others_write);
        const Entries expected = {{"locked.raw", 0x01}, {"others.raw", 0}, {"plain.raw", 0}};
        EXPECT_EQ(all_matches(at("*.raw")), expected);
        for (const auto& [name, attributes] : expected) {
            EXPECT_EQ(all_matches(at(name)), (Entries{{name, attributes}})) << name;
        }
        // The second run has to make these files anew: an unprivileged user could not open a
        // leftover locked.raw, mode 0444, for writing.
        for (const char* name : {"plain.raw", "locked.raw", "others.raw"}) fs::remove(scratch_ / name);
    };
    checks();
    as_unprivileged_user(scratch_.path(), checks);
}

TEST_F(PosixSearch, NamedEntryNeedsNoListing) {
    // Root may list a folder whatever its mode, so the difference tested here shows only for an
    // unprivileged user.
    as_unprivileged_user(scratch_.path(), [&] {
        fs::create_directory(scratch_ / "closed");
        write_file(scratch_ / "closed" / "ball.raw", "x");
        // Execute permission alone lets a path go through the folder but forbids reading its list
        // of names. The exact name is therefore still found, while the wildcard, which needs the
        // list, finds nothing.
        fs::permissions(scratch_ / "closed", fs::perms::owner_exec);
        EXPECT_EQ(all_matches(at("closed/ball.raw")), (Entries{{"ball.raw", 0}}));
        EXPECT_EQ(all_matches(at("closed/ball.ra?")), Entries{});
    });
}

struct PatternCase {
    const char* pattern;  // relative to the scratch directory
    // To be written in byte order, since the test sorts what it found before comparing: dots come
    // before capitals, and capitals before small letters.
    std::vector<std::string> names;
};

TEST_F(PosixSearch, PatternSelectsEntries) {
    // "ball.raw" and "Ball.RAW" are two files only where the file system tells case apart;
    // elsewhere the second write would land on the first file.
    for (const char* name : {"ball.raw", "Ball.RAW", "ball.raw.out", "bell.raw"}) {
        write_file(scratch_ / name, "x");
    }
    fs::create_directory(scratch_ / "sprites");
    write_file(scratch_ / "sprites" / "ship.raw", "x");
    // A wildcard in a folder is a byte of the folder's name.
    fs::create_directory(scratch_ / "sprites" / "a*b?");
    write_file(scratch_ / "sprites" / "a*b?" / "ship.raw", "x");
    const PatternCase cases[] = {
        {"*.raw", {"ball.raw", "bell.raw"}},
        {"b?ll.raw", {"ball.raw", "bell.raw"}},
        {"ball.raw", {"ball.raw"}},
        {"Ball.RAW", {"Ball.RAW"}},
        {"BALL.RAW", {}},
        {"*", {".", "..", "Ball.RAW", "ball.raw", "ball.raw.out", "bell.raw", "sprites"}},
        {"sprites/*.raw", {"ship.raw"}},
        {"sprites\\*.raw", {"ship.raw"}},
        {"sprites\\ship.raw", {"ship.raw"}},
        {"./sprites/../sprites//s*", {"ship.raw"}},
        {"sprites/a*b?/ship.raw", {"ship.raw"}},
        {"sprites\\a*b?\\ship.raw", {"ship.raw"}},
        {"sprites/a*b?/s*", {"ship.raw"}},
        {"sprites/a*/ship.raw", {}},
        {"sprites", {"sprites"}},
        {"sprites/", {}},
        {"sprites\\", {}},
        {"", {}},
        {"missing/*", {}},
        {"missing.raw", {}},
        {"*.none", {}},
    };
    for (const PatternCase& row : cases) {
        std::vector<std::string> names;
        for (const auto& [name, attributes] : all_matches(at(row.pattern))) names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.names) << row.pattern;
    }
    // The table's "" row still carries the scratch folder's path and a slash; this call passes a
    // pattern that is truly empty.
    FoundEntry entry = {};
    EXPECT_LT(posix_find_first("", &entry), 0);
}

TEST_F(PosixSearch, RelativePatternsAndTheRootDirectory) {
    write_file(scratch_ / "ball.raw", "x");
    const fs::path saved = fs::current_path();
    fs::current_path(scratch_.path());
    const Entries here = all_matches("*.raw");
    const Entries single = all_matches("ball.raw");
    // The working directory belongs to the whole process, so it is put back before any expectation
    // is checked and before the scratch folder goes away.
    fs::current_path(saved);
    EXPECT_EQ(here, (Entries{{"ball.raw", 0}}));
    EXPECT_EQ(single, (Entries{{"ball.raw", 0}}));

    // A pattern directly below the root reads the root directory.
    const std::string top = *std::next(scratch_.path().begin());  // e.g. "tmp"
    std::string pattern = "/";
    pattern += top;
    // With "tmp" the pattern becomes "/tm?". The wildcard in the last part forces a scan of the
    // root directory instead of a look at one name.
    pattern.back() = '?';
    const Entries at_root = all_matches(pattern);
    // Other entries of the root may fit the pattern too, so only the presence of this one is
    // checked.
    EXPECT_EQ(at_root.count(top), 1u) << top;
}

// The platform's order is the directory's own, as any listing of it
// gives the names: neither sorted nor otherwise rearranged.
TEST_F(PosixSearch, EntriesComeInTheOrderTheDirectoryListsThem) {
    for (char name = 'a'; name <= 't'; ++name) write_file(scratch_ / std::string{'f', name}, "x");
    std::vector<std::string> listed;
    // The iterator leaves out "." and "..", which "f*" does not match either, so the two lists can
    // be compared whole.
    for (const auto& listed_entry : fs::directory_iterator(scratch_.path())) {
        listed.push_back(listed_entry.path().filename().string());
    }

    std::vector<std::string> searched;
    FoundEntry entry = {};
    // The search is walked by hand because all_matches collects into a map, which would sort the
    // names and hide their order.
    const std::intptr_t search = posix_find_first(at("f*").c_str(), &entry);
    ASSERT_GE(search, 0);
    do searched.push_back(entry.name);
    while (posix_find_next(search, &entry) == 0);
    posix_find_close(search);
    EXPECT_EQ(searched, listed);
}

TEST_F(PosixSearch, OpenSearchesAreIndependent) {
    fs::create_directory(scratch_ / "a");
    fs::create_directory(scratch_ / "b");
    write_file(scratch_ / "a" / "one.raw", "x");
    write_file(scratch_ / "b" / "two.raw", "x");
    FoundEntry first = {}, second = {};
    const std::intptr_t in_a = posix_find_first(at("a/*.raw").c_str(), &first);
    const std::intptr_t in_b = posix_find_first(at("b/*.raw").c_str(), &second);
    ASSERT_GE(in_a, 0);
    ASSERT_GE(in_b, 0);
    // Both searches are open at this point, so equal handles would mean that one had taken the
    // other's place.
    EXPECT_NE(in_a, in_b);
    EXPECT_STREQ(first.name, "one.raw");
    EXPECT_STREQ(second.name, "two.raw");
    EXPECT_EQ(posix_find_close(in_a), 0);
    EXPECT_NE(posix_find_next(in_a, &first), 0);  // closed
    EXPECT_NE(posix_find_close(in_a), 0);
    // Closing the first search must not close this one: it has merely run out of matches, and the
    // close below still succeeds.
    EXPECT_NE(posix_find_next(in_b, &second), 0);  // at its end, still open
    EXPECT_EQ(posix_find_close(in_b), 0);
}

TEST_F(PosixSearch, EntriesRemovedDuringTheSearchAreSkipped) {
    for (char name = 'a'; name <= 'h'; ++name) write_file(scratch_ / std::string{'f', name}, "x");
    FoundEntry entry = {};
    const std::intptr_t search = posix_find_first(at("f*").c_str(), &entry);
    ASSERT_GE(search, 0);
    // The directory stream has most likely read every name already.
    for (char name = 'a'; name <= 'h'; ++name) fs::remove(scratch_ / std::string{'f', name});
    // The first match was delivered before the removal and is not collected here. Whatever names
    // the search still holds belong to files that are gone, so none may be reported.
    std::vector<std::string> reported;
    while (posix_find_next(search, &entry) == 0) reported.push_back(entry.name);
    EXPECT_EQ(posix_find_close(search), 0);
    EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(PosixSearch, NameLongerThanTheRecordFindsNothing) {
    FoundEntry entry = {};
    // A name of exactly sizeof entry.name bytes would fit only without its terminating null, so it
    // is the shortest one that is too long.
    EXPECT_LT(posix_find_first(at(std::string(sizeof entry.name, 'n')).c_str(), &entry), 0);
}

TEST_F(PosixSearch, OpenSearchesAreLimitedAndClosingOneFreesItsPlace) {
    write_file(scratch_ / "ball.raw", "x");
    std::vector<std::intptr_t> open;
    FoundEntry entry = {};
    // "*" matches at least "." and "ball.raw", so a negative result here means that no further
    // search can be opened, not that nothing was found.
    for (std::intptr_t search; (search = posix_find_first(at("*").c_str(), &entry)) >= 0;) {
        open.push_back(search);
        // Ends the test if searches keep opening, which would otherwise loop without end.
        ASSERT_LT(open.size(), 1000u) << "no limit";
    }
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(posix_find_close(open.back()), 0);
    // A search for one exact name needs a free place as well; the handle it gets replaces the
    // closed one, so the loop below closes each open search once.
    open.back() = posix_find_first(at("ball.raw").c_str(), &entry);
    EXPECT_GE(open.back(), 0);
    // The limit holds across the process, so searches left open here would take places from the
    // tests that run later.
    for (std::intptr_t search : open) EXPECT_EQ(posix_find_close(search), 0);
}

TEST(PosixSearchHandles, UnknownHandlesAreRefused) {
    FoundEntry entry = {};
    // A negative value, 1048576 and the largest value of the type: both calls must report failure
    // for each of them.
    for (std::intptr_t handle : {std::intptr_t{-1}, std::intptr_t{1} << 20, INTPTR_MAX}) {
        EXPECT_NE(posix_find_next(handle, &entry), 0) << handle;
        EXPECT_NE(posix_find_close(handle), 0) << handle;
    }
}

}  // namespace
