// The last part of a name, which decides whether an output name holds a
// wildcard: whatever follows the last separator of either kind.
#include <gtest/gtest.h>

#include <string>

#include "runtime/names.h"

namespace {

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

}  // namespace
