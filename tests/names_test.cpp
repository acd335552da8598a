// The last part of a name, which decides whether an output name holds a
// wildcard: whatever follows the last separator of either kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "runtime/names.h"

namespace {

// A name of `bytes`, held in storage of just its length, so that a read past
// its end is one past the storage, which the sanitizer build catches.
class ExactName {
public:
    explicit ExactName(const std::string& bytes) : bytes_(new char[bytes.size()]), size_(bytes.size()) {
        bytes.copy(bytes_.get(), size_);
    }
    char* data() { return bytes_.get(); }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// Names are searched many bytes at a time, and their last bytes apart: the
// lengths cover one and more steps of the search and every length of a last
// stretch, and a byte looked for stands at every place.
constexpr std::size_t LongestName = 150;

TEST(Names, TheLastPartFollowsTheLastSeparatorOfEitherKind) {
    const std::string long_folder(300, 'd');
    struct Case {
        std::string name;
        std::string last_part;
    };
    const Case cases[] = {
        {"", ""},
        {"ball.raw", "ball.raw"},
        {"/", ""},
        {"a/", ""},
        {"gen/ball.asm", "ball.asm"},
        {"gen\\ball.asm", "ball.asm"},
        {"a/b\\c/d", "d"},
        {"a\\b/c\\d", "d"},
        {"a\\b\\c/d/e.asm", "e.asm"},
        {"a/b/c\\d\\e.asm", "e.asm"},
        {"*/ball.asm", "ball.asm"},
        {long_folder + "/" + long_folder + "\\*.asm", "*.asm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(last_name_part(c.name), c.last_part);
    }
    // A name is cut where its view ends, not at a zero byte.
    EXPECT_EQ(last_name_part(std::string_view("a/b/c", 3)), "b");
    EXPECT_EQ(last_name_part(std::string_view("a/b\\c", 3)), "b");
}

TEST(Names, TheLastSeparatorIsFoundAtEveryPlace) {
    for (std::size_t length = 1; length <= LongestName; ++length) {
        for (std::size_t last = 0; last < length; ++last) {
            std::string name(length, 'n');
            name[last] = last % 2 == 0 ? '/' : '\\';
            if (last > 0) name[last / 2] = last % 2 == 0 ? '\\' : '/';  // an earlier one of the other kind
            SCOPED_TRACE(testing::Message() << "length " << length << ", last separator at " << last);
            const ExactName held(name);
            EXPECT_EQ(last_name_part(held.view()), name.substr(last + 1));
            EXPECT_EQ(folder_part(held.view()), name.substr(0, last + 1));
        }
        const ExactName plain(std::string(length, 'n'));
        EXPECT_EQ(last_name_part(plain.view()), plain.view());
    }
}

TEST(Names, AWildcardIsFoundAtEveryPlace) {
    for (std::size_t length = 1; length <= LongestName; ++length) {
        const ExactName plain(std::string(length, 'n'));
        EXPECT_FALSE(holds_wildcard(plain.view())) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string name(length, 'n');
            name[at] = at % 2 == 0 ? '*' : '?';
            const ExactName held(name);
            EXPECT_TRUE(holds_wildcard(held.view())) << "length " << length << ", wildcard at " << at;
        }
    }
}

TEST(Names, EverySeparatorIsTurnedAndNothingElse) {
    for (std::size_t length = 1; length <= LongestName; ++length) {
        ExactName plain(std::string(length, 'n'));
        EXPECT_FALSE(turn_separators(plain.data(), length, '\\', '/')) << length;
        EXPECT_EQ(plain.view(), std::string(length, 'n'));
        for (std::size_t at = 0; at < length; ++at) {
            std::string name(length, 'n');
            name[at] = '\\';
            name[length - 1 - at] = '\\';
            std::string turned = name;
            turned[at] = turned[length - 1 - at] = '/';
            ExactName held(name);
            EXPECT_TRUE(turn_separators(held.data(), length, '\\', '/'));
            EXPECT_EQ(held.view(), turned) << "length " << length << ", separators at " << at;
        }
    }
}

}  // namespace
