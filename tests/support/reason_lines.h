// The one line a failed run writes on standard error, "glyphform: ", what
// failed and, where the platform gave one, its reason, as the tests of whole
// runs expect it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The first line of `text`, LF included: a coverage build's child that may
// not write its counters, or that meets a file-size limit, says so after
// the program's own line.
inline std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// What a run says on standard error after whatever else went there: nothing
// (`what` empty), or the line for `what` with the platform's text for
// `error`, an errno value (0: no reason).
struct Said {
    std::string what;
    int error = 0;
};

// Whether `text` is `before` and then what `said` says. The program sets no
// locale, so on POSIX the reason is the C library's text for the C locale,
// the one std::strerror gives here. On Windows it is the system's message,
// in the language of the system, so any text on the rest of the line stands
// for it, but for a carriage return: the line ends in LF alone, whatever the
// system's message ended with.
inline ::testing::AssertionResult says(const std::string& text, const Said& said, const std::string& before = "") {
    std::string expected = before;
    bool matches = false;
    if (said.what.empty()) {
        matches = text == expected;
    } else if (said.error == 0) {
        expected += "glyphform: " + said.what + "\n";
        matches = text == expected;
    } else {
#ifdef _WIN32
        expected += "glyphform: " + said.what + ": ";
        matches = text.size() > expected.size() + 1 && text.compare(0, expected.size(), expected) == 0 &&
                  text.find('\n', expected.size()) == text.size() - 1 &&
                  text.find('\r', expected.size()) == std::string::npos;
        expected += "<the system's reason>\n";
#else
        expected += "glyphform: " + said.what + ": " + std::strerror(said.error) + "\n";
        matches = text == expected;
#endif
    }
    if (matches) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error is\n  \"" << text << "\"\nnot\n  \"" << expected << "\"";
}
