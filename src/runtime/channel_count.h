// The number of file channels and the size of each one's stream buffer, by
// which the platform files also size the streams and buffers they keep
// track of: at most one for each channel.
#pragma once

#include <cstddef>

inline constexpr int ChannelCount = 255;
inline constexpr std::size_t ChannelBufferSize = 8192;
