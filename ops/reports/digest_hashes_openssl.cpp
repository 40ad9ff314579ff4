#include "digest_hashes.h"

#include <openssl/evp.h>

// libcrypto's SHA-1 and SHA-256 use the processor's SHA instructions where it has them: a 16 MiB
// dump is hashed in a few tens of milliseconds on one core.
struct DigestHashes::State {
    EVP_MD_CTX *md5 = EVP_MD_CTX_new();
    EVP_MD_CTX *sha1 = EVP_MD_CTX_new();
    EVP_MD_CTX *sha256 = EVP_MD_CTX_new();
};

namespace {
QByteArray hex_digest(EVP_MD_CTX *ctx)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
    return QByteArray(reinterpret_cast<const char *>(out), int(n)).toHex();
}
}

DigestHashes::DigestHashes() : state_(new State) {}

DigestHashes::~DigestHashes()
{
    EVP_MD_CTX_free(state_->md5);
    EVP_MD_CTX_free(state_->sha1);
    EVP_MD_CTX_free(state_->sha256);
    delete state_;
}

void DigestHashes::start()
{
    EVP_DigestInit_ex(state_->md5, EVP_md5(), nullptr);
    EVP_DigestInit_ex(state_->sha1, EVP_sha1(), nullptr);
    EVP_DigestInit_ex(state_->sha256, EVP_sha256(), nullptr);
}

void DigestHashes::add(const uint8_t *data, std::size_t n)
{
    EVP_DigestUpdate(state_->md5, data, n);
    EVP_DigestUpdate(state_->sha1, data, n);
    EVP_DigestUpdate(state_->sha256, data, n);
}

void DigestHashes::finish(QByteArray *md5, QByteArray *sha1, QByteArray *sha256)
{
    *md5 = hex_digest(state_->md5);
    *sha1 = hex_digest(state_->sha1);
    *sha256 = hex_digest(state_->sha256);
}
