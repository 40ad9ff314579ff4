#ifndef QUORIN_DIGEST_HASHES_H
#define QUORIN_DIGEST_HASHES_H

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// MD5, SHA-1 and SHA-256 of one byte stream, fed once. The system's own provider computes them
// (libcrypto on Linux, CNG on Windows; CMake picks the file), so a report's figures are the same
// on both: these are standard digests of the same bytes.
class DigestHashes
{
public:
    DigestHashes();
    ~DigestHashes();
    DigestHashes(const DigestHashes &) = delete;
    DigestHashes &operator=(const DigestHashes &) = delete;
    void start();
    void add(const uint8_t *data, std::size_t n);
    // Lower-case hex of everything added since start().
    void finish(QByteArray *md5, QByteArray *sha1, QByteArray *sha256);

private:
    struct State;
    State *state_;
};

#endif
