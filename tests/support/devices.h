// The devices the tests write to, by the name the program under test is
// given for them.
#pragma once

#ifdef _WIN32
inline const char* const NullDeviceName = "NUL";
inline const char* const FullDeviceName = "Z:\\dev\\full";  // the root of the machine wine runs on
#else
inline const char* const NullDeviceName = "/dev/null";
inline const char* const FullDeviceName = "/dev/full";
#endif
