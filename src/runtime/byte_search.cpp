#include "runtime/byte_search.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t BlockBytes = 16;
constexpr std::size_t HalfBlockBytes = BlockBytes / 2;

// Sixteen bytes as one value, in GCC's vector extension: the compiler makes
// SSE2 of it on x86-64 and NEON on arm64, and words or single bytes where
// the processor has no vector registers. A comparison gives each byte's
// answer in its lane: all ones, or all zeros.
using ByteBlock = unsigned char __attribute__((vector_size(BlockBytes)));

ByteBlock load(const char* at) {
    ByteBlock block;
    std::memcpy(&block, at, BlockBytes);
    return block;
}

// The 8 to 15 bytes of [at, end) in one block: its lanes 0 to 7 are the
// first 8 bytes, its lanes 8 to 15 the last 8, so that the middle ones may
// be there twice, but every byte is there and none past `end` is read.
ByteBlock load_halves(const char* at, const char* end) {
    ByteBlock block;
    std::memcpy(&block, at, HalfBlockBytes);
    std::memcpy(reinterpret_cast<char*>(&block) + HalfBlockBytes, end - HalfBlockBytes, HalfBlockBytes);
    return block;
}

// Where the byte of a lane of load_halves' block lies.
const char* place_in_halves(std::size_t lane, const char* at, const char* end) {
    return lane < HalfBlockBytes ? at + lane : end - BlockBytes + lane;
}

// A block's lanes are read as words of the processor's own size, which it
// counts the zero bits of in an instruction: on a little-endian processor
// a word's first byte in memory is its lowest, on a big-endian one its
// highest.
using Word = std::uintptr_t;
constexpr std::size_t WordsPerBlock = BlockBytes / sizeof(Word);
constexpr bool LittleEndian = std::endian::native == std::endian::little;

// The place of the first lane set, in memory order, or BlockBytes when none
// is.
std::size_t first_set_lane(const ByteBlock& lanes) {
    Word words[WordsPerBlock];
    std::memcpy(words, &lanes, sizeof words);
    for (std::size_t at = 0; at < WordsPerBlock; ++at) {
        const Word word = words[at];
        if (word != 0) return at * sizeof(Word) + (LittleEndian ? std::countr_zero(word) : std::countl_zero(word)) / 8;
    }
    return BlockBytes;
}

// The place of the last lane set, in memory order, or BlockBytes when none
// is.
std::size_t last_set_lane(const ByteBlock& lanes) {
    Word words[WordsPerBlock];
    std::memcpy(words, &lanes, sizeof words);
    for (std::size_t at = WordsPerBlock; at-- > 0;) {
        const Word word = words[at];
        if (word != 0) {
            const int after = LittleEndian ? std::countl_zero(word) : std::countr_zero(word);
            return (at + 1) * sizeof(Word) - 1 - after / 8;
        }
    }
    return BlockBytes;
}

bool any_set(const ByteBlock& lanes) {
    Word words[WordsPerBlock];
    std::memcpy(words, &lanes, sizeof words);
    Word any = 0;
    for (const Word word : words) any |= word;
    return any != 0;
}

ByteBlock lowest(const ByteBlock& a, const ByteBlock& b) { return a < b ? a : b; }

ByteBlock every_lane(unsigned char byte) { return ByteBlock{} + byte; }

// Four blocks are looked at in one step, until one of them holds a byte
// that the search looks for.
constexpr std::size_t StepBlocks = 4;
constexpr std::size_t StepBytes = StepBlocks * BlockBytes;

// A search: whether it looks for a byte, the lanes of a block's bytes that
// it looks for, and whether a step's blocks hold any of them.
struct UpTo {
    unsigned char highest;
    ByteBlock cap = every_lane(highest);

    bool matches(unsigned char byte) const { return byte <= highest; }
    // A byte is at most the cap when capping it leaves it as it is.
    ByteBlock lanes(const ByteBlock& bytes) const { return ByteBlock(lowest(bytes, cap) == bytes); }
    bool any(const ByteBlock (&blocks)[StepBlocks]) const {
        return any_set(lanes(lowest(lowest(blocks[0], blocks[1]), lowest(blocks[2], blocks[3]))));
    }
};

// Bytes that are one of `Count` values.
template <std::size_t Count>
struct OneOf {
    ByteBlock values[Count];

    bool matches(unsigned char byte) const {
        for (const ByteBlock& value : values) {
            if (byte == value[0]) return true;
        }
        return false;
    }
    ByteBlock lanes(const ByteBlock& bytes) const {
        ByteBlock found = ByteBlock(bytes == values[0]);
        for (std::size_t value = 1; value < Count; ++value) found |= ByteBlock(bytes == values[value]);
        return found;
    }
    bool any(const ByteBlock (&blocks)[StepBlocks]) const {
        return any_set(lanes(blocks[0]) | lanes(blocks[1]) | lanes(blocks[2]) | lanes(blocks[3]));
    }
};

// The first byte of [at, end) that `search` looks for, or `end`: by steps,
// then by blocks, and the last bytes, fewer than a block, in one block of
// their halves; fewer than 8 are looked at one by one.
template <typename Search>
const char* find_first(const char* at, const char* end, const Search& search) {
    for (std::size_t steps = static_cast<std::size_t>(end - at) / StepBytes; steps != 0; --steps, at += StepBytes) {
        const ByteBlock blocks[StepBlocks] = {load(at), load(at + BlockBytes), load(at + 2 * BlockBytes),
                                              load(at + 3 * BlockBytes)};
        if (search.any(blocks)) break;
    }
    for (; static_cast<std::size_t>(end - at) >= BlockBytes; at += BlockBytes) {
        const std::size_t lane = first_set_lane(search.lanes(load(at)));
        if (lane != BlockBytes) return at + lane;
    }
    if (static_cast<std::size_t>(end - at) >= HalfBlockBytes) {
        const std::size_t lane = first_set_lane(search.lanes(load_halves(at, end)));
        return lane != BlockBytes ? place_in_halves(lane, at, end) : end;
    }
    for (; at != end; ++at) {
        if (search.matches(static_cast<unsigned char>(*at))) return at;
    }
    return end;
}

// The last byte of [begin, end) that `search` looks for, or null: the
// search of find_first, from the end backwards.
template <typename Search>
const char* find_last(const char* begin, const char* end, const Search& search) {
    for (std::size_t steps = static_cast<std::size_t>(end - begin) / StepBytes; steps != 0; --steps, end -= StepBytes) {
        const char* const step = end - StepBytes;
        const ByteBlock blocks[StepBlocks] = {load(step), load(step + BlockBytes), load(step + 2 * BlockBytes),
                                              load(step + 3 * BlockBytes)};
        if (search.any(blocks)) break;
    }
    for (; static_cast<std::size_t>(end - begin) >= BlockBytes; end -= BlockBytes) {
        const std::size_t lane = last_set_lane(search.lanes(load(end - BlockBytes)));
        if (lane != BlockBytes) return end - BlockBytes + lane;
    }
    if (static_cast<std::size_t>(end - begin) >= HalfBlockBytes) {
        const std::size_t lane = last_set_lane(search.lanes(load_halves(begin, end)));
        return lane != BlockBytes ? place_in_halves(lane, begin, end) : nullptr;
    }
    while (end != begin) {
        if (search.matches(static_cast<unsigned char>(*--end))) return end;
    }
    return nullptr;
}

}  // namespace

const char* find_byte_up_to(const char* at, const char* end, unsigned char highest) {
    return find_first(at, end, UpTo{highest});
}

const char* find_byte(const char* at, const char* end, char byte) {
    return find_first(at, end, OneOf<1>{{every_lane(byte)}});
}

const char* find_either(const char* at, const char* end, char first, char second) {
    return find_first(at, end, OneOf<2>{{every_lane(first), every_lane(second)}});
}

const char* find_last_either(const char* begin, const char* end, char first, char second) {
    return find_last(begin, end, OneOf<2>{{every_lane(first), every_lane(second)}});
}
