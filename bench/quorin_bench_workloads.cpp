// The data of the transfer benchmark's workloads, and the files that hold it.
#include "quorin_bench.h"

#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace transferbench {

std::string g_dat_dir;

namespace {

// The footer checksum right, so the report's verdict is "OK".
Bytes with_checksum(Bytes rom)
{
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < rom.size(); ++i)
        sum += rom[i];
    rom[rom.size() - 2] = static_cast<uint8_t>(sum);
    rom[rom.size() - 1] = static_cast<uint8_t>(sum >> 8);
    return rom;
}

Bytes random_bytes(std::size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        const uint32_t v = static_cast<uint32_t>(gen());
        std::memcpy(&out[i], &v, 4);
    }
    return out;
}

// Random, with no 128-byte block all 0xFF (every block costs a frame).
Bytes random_image(std::size_t n, uint32_t seed)
{
    Bytes img = random_bytes(n, seed);
    for (std::size_t at = 0; at < n; at += kBlockSize) {
        if (img[at] == 0xFF)
            img[at] = 0x00;
    }
    return img;
}

// A game padded to twice its size: data in the first half, 0xFF after it, and the
// header block at the very end.
Bytes half_erased_image(std::size_t n, uint32_t seed)
{
    Bytes img = random_image(n, seed);
    std::fill(img.begin() + long(n / 2), img.end() - kBlockSize, uint8_t(0xFF));
    return img;
}

} // namespace

Bytes workload_data(Kind kind, int32_t size)
{
    const std::size_t n = std::size_t(size);
    switch (kind) {
    case Kind::Dump: return random_bytes(n, 1);
    case Kind::DumpReport: return with_checksum(random_bytes(n, 1));
    case Kind::ProgramRandom: return random_image(n, 2);
    case Kind::ProgramHalfErased:
    case Kind::ProgramVerify: return half_erased_image(n, 3);
    case Kind::SaveRead: return random_bytes(n, 4);
    case Kind::SaveWrite: return random_bytes(n, 5);
    }
    return {};
}

bool write_file(const std::string &path, const Bytes &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Bytes read_file(const std::string &path)
{
    Bytes out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(size > 0 ? std::size_t(size) : 0);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

} // namespace transferbench
