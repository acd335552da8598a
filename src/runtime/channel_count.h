// The number of file channels, by which the platform files also size the
// streams they keep track of: at most one for each channel.
#pragma once

inline constexpr int ChannelCount = 255;
