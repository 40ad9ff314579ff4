#ifndef QUORIN_DUMP_DIGEST_H
#define QUORIN_DUMP_DIGEST_H

#include "rom_footer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

enum class DumpKind { Rom, Save };

// What a finished dump says about itself.
struct DumpFacts {
    DumpKind kind = DumpKind::Rom;
    qint64 size = 0; // -1 when digest_file could not read the file
    uint32_t crc32 = 0;
    QByteArray md5, sha1, sha256; // lowercase hex
    bool has_footer = false; // Rom and size >= 16
    RomFooter footer; // the dump's last 16 bytes
    uint16_t checksum_stored = 0; // from the footer of the part the checksum covers (the mirror unit if any)
    uint16_t checksum_computed = 0;
    bool checksum_ok = true; // false when stored != computed; true when there is no footer
    qint64 mirror_unit = 0; // 0 = does not repeat, else the smallest power-of-two unit that repeats to fill it
    int uniform_byte = -1; // -1, or the value when every byte is the same
};

// Feeds the banks of one dump as they arrive; finish() gives the facts. Reusable: start() again.
// SHA-256 is the slowest hash by far, so a helper thread runs it over the kept copy just behind
// add(), while add() itself does the copy, CRC32, MD5 and SHA-1.
class DumpDigest
{
public:
    DumpDigest();
    ~DumpDigest();
    DumpDigest(const DumpDigest &) = delete;
    DumpDigest &operator=(const DumpDigest &) = delete;
    // Reserves the copy kept for the mirror check once; a later start() reuses it when large enough.
    void start(DumpKind kind, qint64 expected_size);
    void add(const uint8_t *data, std::size_t n);
    DumpFacts finish();

private:
    void run_helper();
    void wait_helper_idle(std::unique_lock<std::mutex> &lock);

    DumpKind kind_ = DumpKind::Rom;
    std::vector<uint8_t> bytes_;
    uint32_t crc_ = 0;
    QCryptographicHash md5_;
    QCryptographicHash sha1_;
    QCryptographicHash sha256_; // the helper's alone between start() and finish()

    // Shared with the helper under mutex_: bytes_[hashed_, published_) are waiting for SHA-256.
    std::mutex mutex_;
    std::condition_variable wake_; // more bytes published, or stop
    std::condition_variable idle_; // the helper caught up
    const uint8_t *base_ = nullptr; // bytes_.data() as the helper may read it
    std::size_t published_ = 0;
    std::size_t hashed_ = 0;
    bool stop_ = false;
    std::thread helper_;
};

// The smallest power-of-two unit >= min_unit and < size whose repetition gives all of data; 0 if none.
qint64 find_mirror_unit(const uint8_t *data, qint64 size, qint64 min_unit);
// The value of every byte when they are all the same, else -1 (also for size 0).
int find_uniform_byte(const uint8_t *data, qint64 size);

// Streams a file through DumpDigest. On failure returns facts with size -1 and *error gets the reason.
DumpFacts digest_file(const QString &path, DumpKind kind, QString *error);

#endif
