#include "digest_hashes.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

// Windows' own CNG provider. Each hash object is made once and reused: a finished CNG hash
// object can be hashed into again only when made with BCRYPT_HASH_REUSABLE_FLAG (Windows 8 and
// later), which every Windows we build for has.
namespace {
struct CngHash {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG length = 0;

    explicit CngHash(LPCWSTR id)
    {
        if (BCryptOpenAlgorithmProvider(&alg, id, nullptr, BCRYPT_HASH_REUSABLE_FLAG) != 0) {
            alg = nullptr;
            return;
        }
        ULONG got = 0;
        BCryptGetProperty(alg, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0);
        if (BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG) != 0)
            hash = nullptr;
    }
    ~CngHash()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (alg)
            BCryptCloseAlgorithmProvider(alg, 0);
    }
    CngHash(const CngHash &) = delete;
    CngHash &operator=(const CngHash &) = delete;

    void add(const uint8_t *data, std::size_t n)
    {
        // BCryptHashData takes at most 4 GiB at a time.
        while (hash && n > 0) {
            const ULONG part = ULONG(n > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max() : n);
            BCryptHashData(hash, const_cast<PUCHAR>(data), part, 0);
            data += part;
            n -= part;
        }
    }
    // Finishing also resets a reusable hash for the next start().
    QByteArray finish()
    {
        if (!hash || length == 0)
            return QByteArray();
        QByteArray out(int(length), '\0');
        BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(out.data()), length, 0);
        return out.toHex();
    }
};
}

struct DigestHashes::State {
    CngHash md5{BCRYPT_MD5_ALGORITHM};
    CngHash sha1{BCRYPT_SHA1_ALGORITHM};
    CngHash sha256{BCRYPT_SHA256_ALGORITHM};
    bool dirty = false;
};

DigestHashes::DigestHashes() : state_(new State) {}

DigestHashes::~DigestHashes()
{
    delete state_;
}

void DigestHashes::start()
{
    // A start() after add() without finish(): finishing resets the reusable objects.
    if (state_->dirty) {
        state_->md5.finish();
        state_->sha1.finish();
        state_->sha256.finish();
    }
    state_->dirty = false;
}

void DigestHashes::add(const uint8_t *data, std::size_t n)
{
    state_->dirty = true;
    state_->md5.add(data, n);
    state_->sha1.add(data, n);
    state_->sha256.add(data, n);
}

void DigestHashes::finish(QByteArray *md5, QByteArray *sha1, QByteArray *sha256)
{
    *md5 = state_->md5.finish();
    *sha1 = state_->sha1.finish();
    *sha256 = state_->sha256.finish();
    state_->dirty = false;
}
