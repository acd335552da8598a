// Fuzzes wildcard_match. The input holds the pattern, a zero byte and the
// name (which ends at a second zero byte, if any). Each answer is compared
// with a plain dynamic-programming matcher and checked for properties every
// pattern has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/posix/search.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "wildcard_fuzzer: %s\n", what);
    std::abort();
}

// reach[j]: the pattern read so far matches the first j bytes of the name.
bool reference_match(std::string_view pattern, std::string_view name) {
    std::vector<bool> reach(name.size() + 1, false);
    reach[0] = true;
    for (char wanted : pattern) {
        if (wanted == '*') {
            for (std::size_t j = 1; j <= name.size(); ++j) reach[j] = reach[j] || reach[j - 1];
        } else {
            for (std::size_t j = name.size(); j >= 1; --j) {
                reach[j] = reach[j - 1] && (wanted == '?' || wanted == name[j - 1]);
            }
            reach[0] = false;
        }
    }
    return reach[name.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string pattern = input.substr(0, end);
    const std::string name =
        end == std::string::npos ? std::string() : std::string(input.c_str() + end + 1);

    const bool matches = wildcard_match(pattern.c_str(), name.c_str());
    check(matches == wildcard_match(pattern.c_str(), name.c_str()), "same question, different answer");
    check(matches == reference_match(pattern, name), "answer differs from the reference");
    if (pattern.find_first_of("*?") == std::string::npos) {
        check(matches == (pattern == name), "pattern without wildcards matches something else");
    }
    check(wildcard_match(pattern.c_str(), pattern.c_str()), "pattern does not match itself");
    check(wildcard_match("*", name.c_str()), "star does not match everything");
    check(wildcard_match("", name.c_str()) == name.empty(), "empty pattern matches a name");
    const std::string any_byte(name.size(), '?');
    check(wildcard_match(any_byte.c_str(), name.c_str()), "one ? per byte does not match");
    check(!wildcard_match((any_byte + '?').c_str(), name.c_str()), "one ? too many matches");
    return 0;
}
