#include "dump_digest.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace {
// The smallest unit a real cartridge can have: one 64 KiB ROM bank; 2 KiB of save memory.
constexpr qint64 kMinRomUnit = 0x10000;
constexpr qint64 kMinSaveUnit = 0x800;
constexpr std::size_t kFileChunk = 1 << 20;

// QCryptographicHash takes an int length; feed larger chunks in slices.
void add_to_hash(QCryptographicHash &h, const uint8_t *data, std::size_t n)
{
    constexpr std::size_t kSlice = std::size_t(1) << 30;
    while (n > 0) {
        const std::size_t part = std::min(n, kSlice);
        h.addData(reinterpret_cast<const char *>(data), int(part));
        data += part;
        n -= part;
    }
}
}

qint64 find_mirror_unit(const uint8_t *data, qint64 size, qint64 min_unit)
{
    if (size < 2 || min_unit < 1)
        return 0;
    qint64 unit = 1;
    while (unit * 2 < size)
        unit *= 2;
    if (unit < min_unit)
        return 0;
    // A period n implies the period 2n, so the candidates fail from the top down: test the largest
    // over the whole dump, then each half only within the unit already known to repeat.
    if (std::memcmp(data, data + unit, std::size_t(size - unit)) != 0)
        return 0;
    while (unit / 2 >= min_unit && std::memcmp(data, data + unit / 2, std::size_t(unit / 2)) == 0)
        unit /= 2;
    return unit;
}

int find_uniform_byte(const uint8_t *data, qint64 size)
{
    if (size < 1)
        return -1;
    // Every byte equals its neighbour: one overlapping compare, stopping at the first change.
    if (size > 1 && std::memcmp(data, data + 1, std::size_t(size - 1)) != 0)
        return -1;
    return data[0];
}

DumpDigest::DumpDigest()
    : md5_(QCryptographicHash::Md5), sha1_(QCryptographicHash::Sha1), sha256_(QCryptographicHash::Sha256)
{
}

DumpDigest::~DumpDigest()
{
    if (!helper_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    helper_.join();
}

void DumpDigest::run_helper()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || published_ > hashed_; });
        if (published_ == hashed_) // woken to stop with nothing left
            return;
        const uint8_t *from = base_ + hashed_;
        const std::size_t n = published_ - hashed_;
        // The producer neither moves nor rewrites bytes below published_ while hashed_ < published_.
        lock.unlock();
        add_to_hash(sha256_, from, n);
        lock.lock();
        hashed_ += n;
        if (hashed_ == published_)
            idle_.notify_all();
    }
}

void DumpDigest::wait_helper_idle(std::unique_lock<std::mutex> &lock)
{
    idle_.wait(lock, [this] { return hashed_ == published_; });
}

void DumpDigest::start(DumpKind kind, qint64 expected_size)
{
    if (!helper_.joinable())
        helper_ = std::thread(&DumpDigest::run_helper, this);
    std::unique_lock<std::mutex> lock(mutex_);
    wait_helper_idle(lock); // a digest abandoned before finish() may still be hashing
    kind_ = kind;
    bytes_.clear();
    if (expected_size > 0)
        bytes_.reserve(std::size_t(expected_size));
    base_ = bytes_.data();
    published_ = 0;
    hashed_ = 0;
    crc_ = uint32_t(::crc32_z(0L, Z_NULL, 0));
    md5_.reset();
    sha1_.reset();
    sha256_.reset();
}

void DumpDigest::add(const uint8_t *data, std::size_t n)
{
    if (n == 0)
        return;
    if (bytes_.size() + n > bytes_.capacity()) {
        // More than announced: the copy has to move, so let the helper finish reading it first.
        std::unique_lock<std::mutex> lock(mutex_);
        wait_helper_idle(lock);
        bytes_.reserve(std::max(bytes_.size() + n, bytes_.capacity() * 2));
        base_ = bytes_.data();
    }
    bytes_.insert(bytes_.end(), data, data + n);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        published_ = bytes_.size();
    }
    wake_.notify_one();
    crc_ = uint32_t(::crc32_z(crc_, data, n));
    add_to_hash(md5_, data, n);
    add_to_hash(sha1_, data, n);
}

DumpFacts DumpDigest::finish()
{
    DumpFacts f;
    f.kind = kind_;
    f.size = qint64(bytes_.size());
    f.crc32 = crc_;
    f.md5 = md5_.result().toHex();
    f.sha1 = sha1_.result().toHex();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wait_helper_idle(lock);
        f.sha256 = sha256_.result().toHex();
    }

    const uint8_t *data = bytes_.data();
    f.uniform_byte = find_uniform_byte(data, f.size);
    // One value everywhere is an erased chip or an empty save, not a small cartridge.
    if (f.uniform_byte < 0)
        f.mirror_unit = find_mirror_unit(data, f.size, kind_ == DumpKind::Rom ? kMinRomUnit : kMinSaveUnit);

    f.has_footer = kind_ == DumpKind::Rom && f.size >= qint64(kRomFooterSize);
    if (f.has_footer) {
        f.footer = decode_rom_footer(data + f.size - qint64(kRomFooterSize));
        // A mirrored dump is the real ROM repeated; its checksum covers one copy.
        const qint64 covered = f.mirror_unit != 0 ? f.mirror_unit : f.size;
        const uint8_t *unit_footer = data + covered - qint64(kRomFooterSize);
        f.checksum_stored = decode_rom_footer(unit_footer).checksum;
        f.checksum_computed = rom_checksum(data, std::size_t(covered));
        f.checksum_ok = f.checksum_stored == f.checksum_computed;
    }
    return f;
}

DumpFacts digest_file(const QString &path, DumpKind kind, QString *error)
{
    QFile file(path);
    DumpFacts failed;
    failed.kind = kind;
    failed.size = -1;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return failed;
    }
    DumpDigest digest;
    digest.start(kind, file.size());
    std::vector<uint8_t> chunk(kFileChunk);
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char *>(chunk.data()), qint64(chunk.size()));
        if (got < 0) {
            if (error)
                *error = file.errorString();
            return failed;
        }
        if (got == 0)
            break;
        digest.add(chunk.data(), std::size_t(got));
    }
    if (error)
        error->clear();
    return digest.finish();
}
