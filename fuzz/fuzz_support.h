#ifndef QUORIN_FUZZ_SUPPORT_H
#define QUORIN_FUZZ_SUPPORT_H

// Small pieces the fuzz targets share: an invariant check that aborts with a message
// (so libFuzzer records the input), a deterministic number stream for choices derived
// from one input byte, and the timed byte stream the scripted driver delivers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzzsupport {

// xorshift32: choices (chunk sizes, pauses) that vary with one seed byte of the input.
class Choices
{
public:
    explicit Choices(uint8_t seed) : s_(0x9E3779B9u ^ (uint32_t(seed) * 0x01000193u)) {}
    uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }

private:
    uint32_t s_;
};

// One byte of a reply stream and the virtual millisecond at which it reaches the host.
struct TimedByte {
    int64_t at_ms;
    uint8_t byte;
};

// Gap code to milliseconds: fine steps around the whole-second timeout rules, coarse
// steps up to 6.3 s so that silences of every length the port tells apart are reachable.
inline int64_t gap_ms(uint8_t code)
{
    if (code < 128)
        return code;                    // 0..127 ms
    if (code < 192)
        return int64_t(code - 128) * 50; // 0..3150 ms
    return int64_t(code - 192) * 100;    // 0..6300 ms
}

// Input pairs (gap code, byte) to a stream with non-decreasing arrival times from `start_ms`.
inline std::vector<TimedByte> timed_stream(const uint8_t *data, std::size_t size, int64_t start_ms)
{
    std::vector<TimedByte> out;
    out.reserve(size / 2);
    int64_t t = start_ms;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        t += gap_ms(data[i]);
        out.push_back({t, data[i + 1]});
    }
    return out;
}

} // namespace fuzzsupport

#endif
