// A Linux cross build's tests run under an emulator, qemu-user, which the
// build names as GLYPHFORM_TEST_EMULATOR; a test program starts the
// programs it tests through it too, as no system hands them to it. What
// qemu cannot do is skipped under it, with the reason, and tested wherever
// the programs run for real.
#pragma once

#include <gtest/gtest.h>

#ifdef GLYPHFORM_TEST_EMULATOR
inline constexpr const char* TestEmulator = GLYPHFORM_TEST_EMULATOR;
#else
inline constexpr const char* TestEmulator = nullptr;
#endif

// Skips the current test under the emulator, saying why it cannot run there.
// A statement of its own, also after an if.
#define SKIP_UNDER_EMULATOR(why)                                          \
    if (TestEmulator == nullptr) {                                        \
    } else                                                                \
        GTEST_SKIP() << "not under " << TestEmulator << ": " << (why)
