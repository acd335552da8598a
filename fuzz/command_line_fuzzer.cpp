// Fuzzes split_command_line. The first input byte picks the index (0 to 15,
// or a negative one), the rest is the command line, up to its first zero
// byte. Each result is compared with a plain reference splitter below and
// checked for the properties every result must have.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command_line.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "command_line_fuzzer: %s\n", what);
    std::abort();
}

bool separates(char byte) { return byte == ' ' || byte == '\t'; }

// The single arguments, read byte by byte as a small state machine.
std::vector<std::string> reference_arguments(std::string_view line) {
    enum class State { Between, Plain, Quoted };
    std::vector<std::string> arguments;
    State state = State::Between;
    for (char byte : line) {
        if (byte == '\r') break;
        switch (state) {
        case State::Between:
            if (separates(byte)) break;
            arguments.emplace_back();
            state = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (separates(byte)) state = State::Between;
            else if (byte == '"') state = State::Quoted;
            else arguments.back() += byte;
            break;
        case State::Quoted:
            if (byte == '"') state = State::Between;
            else arguments.back() += byte;
            break;
        }
    }
    return arguments;
}

// Everything after the first blank behind the program name.
std::string reference_whole(std::string_view line) {
    std::size_t from = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t closing = line.find('"', 1);
        if (closing == std::string_view::npos) return {};
        from = closing + 1;
    }
    const std::size_t blank = line.find(' ', from);
    if (blank == std::string_view::npos) return {};
    return std::string(line.substr(blank + 1));
}

std::string split(std::string_view line, std::int32_t index) {
    const Text result = split_command_line(line, index);
    check(std::strlen(result.c_str()) == result.size(), "result holds a zero byte or lacks its end");
    return std::string(result.view());
}

void check_single_argument(std::string_view held, std::string_view line, std::int32_t index) {
    const std::string argument = split(held, index);
    check(argument == split(held, index), "same index, different text");
    check(argument.find('"') == std::string::npos, "argument holds a double quote");
    check(argument.find('\r') == std::string::npos, "argument holds a carriage return");

    const bool has_quote = line.find('"') != std::string_view::npos;
    if (!has_quote) {
        check(argument.find_first_of(" \t") == std::string::npos,
              "argument holds a separator though the line has no double quote");
        // Without quotes no argument is empty, so an empty one is absent and
        // so is every later one.
        if (argument.empty()) check(split(held, index + 1).empty(), "argument after an absent one");
    }

    const std::vector<std::string> expected = reference_arguments(line);
    const std::size_t number = static_cast<std::size_t>(index);
    check(argument == (number < expected.size() ? expected[number] : std::string()),
          "argument differs from the reference");
}

void check_whole_string(std::string_view held, std::string_view line, std::int32_t index) {
    const std::string whole = split(held, index);
    check(whole == split(held, index), "same index, different text");
    check(whole == split(held, -1), "negative index differs from -1");
    check(whole == split(held, INT32_MIN), "negative index differs from the lowest");
    check(line.ends_with(whole), "whole argument string is not a suffix of the line");
    if (!whole.empty()) {
        check(whole.size() < line.size() && line[line.size() - whole.size() - 1] == ' ',
              "whole argument string does not start right after a blank");
    }
    check(whole == reference_whole(line), "whole argument string differs from the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto picked = static_cast<std::int8_t>(data[0]);
    const std::int32_t index = picked >= 0 ? picked % 16 : picked == INT8_MIN ? INT32_MIN : picked;
    const std::string copy(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view line(copy.c_str());  // up to the first zero byte
    // In storage of just its length, so that a read past the line's end is
    // one past the storage.
    const std::unique_ptr<char[]> storage(new char[line.size()]);
    line.copy(storage.get(), line.size());
    const std::string_view held(storage.get(), line.size());

    if (index >= 0) check_single_argument(held, line, index);
    else check_whole_string(held, line, index);
    return 0;
}
