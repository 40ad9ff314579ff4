#ifndef QUORIN_DUMP_DIGEST_H
#define QUORIN_DUMP_DIGEST_H

#include "digest_hashes.h"
#include "rom_footer.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class DumpKind { Rom, Save };

// What fills a ROM file beyond the size its footer declares (the ROM is the file's last
// declared-size bytes, since the footer ends the bank space).
enum class DumpExtra {
    None,    // no footer size to go by, or the file is not larger
    Mirror,  // every extra byte equals the one a ROM's length further on: the ROM repeated
    Padding, // one byte value throughout (extra_byte)
    Other,   // anything else
};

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
    qint64 declared_size = 0; // the footer's ROM size; 0 without a footer or for an unknown code
    DumpExtra extra = DumpExtra::None; // what lies before the declared ROM when the file is larger
    int extra_byte = -1; // the padding's value when extra is Padding, else -1
};

// Feeds the banks of one dump as they arrive; finish() gives the facts. Reusable: start() again.
class DumpDigest
{
public:
    DumpDigest() = default;
    DumpDigest(const DumpDigest &) = delete;
    DumpDigest &operator=(const DumpDigest &) = delete;
    // Reserves the copy kept for the mirror check once; a later start() reuses it when large enough.
    void start(DumpKind kind, qint64 expected_size);
    void add(const uint8_t *data, std::size_t n);
    DumpFacts finish();

private:
    DumpKind kind_ = DumpKind::Rom;
    std::vector<uint8_t> bytes_;
    uint32_t crc_ = 0;
    uint32_t sum_ = 0; // of every byte so far, for the footer checksum
    DigestHashes hashes_;
};

// The smallest power-of-two unit >= min_unit and < size whose repetition gives all of data; 0 if none.
qint64 find_mirror_unit(const uint8_t *data, qint64 size, qint64 min_unit);
// The value of every byte when they are all the same, else -1 (also for size 0).
int find_uniform_byte(const uint8_t *data, qint64 size);
// What the first size - declared bytes are, the ROM being the last `declared` bytes; *byte gets
// the padding's value. None when declared is 0 or not smaller than size.
DumpExtra find_extra(const uint8_t *data, qint64 size, qint64 declared, int *byte);

// The facts of `bytes` (a file read whole once, at check time).
DumpFacts digest_bytes(const QByteArray &bytes, DumpKind kind);

// Streams a file through DumpDigest. On failure returns facts with size -1 and *error gets the reason.
DumpFacts digest_file(const QString &path, DumpKind kind, QString *error);

#endif
