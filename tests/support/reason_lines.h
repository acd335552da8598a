// The one line a failed run writes on standard error, "glyphform: ", what
// failed and, where the platform gave one, its reason, as the tests of whole
// runs expect it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "runtime/platform.h"
#include "support/child_process.h"

// The C library's text for the errno value `error` as the program gives it,
// from REASON_TEXT, built and linked as the program is: the program may
// carry another C library than this test program (musl, where this one has
// glibc), whose texts differ. Each text is asked for once in a process.
inline std::string program_reason(int error) {
    static std::map<int, std::string> known;
    auto found = known.find(error);
    if (found == known.end()) {
        const ProcessResult run = run_program(REASON_TEXT, {std::to_string(error)});
        EXPECT_EQ(run.exit_code, 0) << "no text for error " << error << ": " << run.error;
        found = known.emplace(error, run.output).first;
    }
    return found->second;
}

// The platform's text for `reason`, as this program, which links the
// runtime layer, gives it: on Windows the system's message, in the
// system's language, also for an errno value.
inline std::string platform_text(Reason reason) {
    char text[256];
    return std::string(text, platform.describe_reason(reason, text, sizeof text));
}

#ifdef _WIN32
// The system's own text for `code`, as FormatMessage gives it to every
// program of this system, without the line end it closes with.
std::string system_text(std::uint32_t code);
#endif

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
// locale, so on POSIX the reason is its C library's text for the C locale,
// the one program_reason gives. On Windows it is the system's message,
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
        expected += "glyphform: " + said.what + ": " + program_reason(said.error) + "\n";
        matches = text == expected;
#endif
    }
    if (matches) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error is\n  \"" << text << "\"\nnot\n  \"" << expected << "\"";
}
