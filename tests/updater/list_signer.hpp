#pragma once
// An Ed25519 key pair of a test, signing lists as a list publisher does: the public key in the
// form [UPDATEINFO] ListPublicKey takes (base64 of the 32 raw bytes) and the 64-byte signature
// that goes beside a list as "<list>.sig".

#include <openssl/evp.h>

#include <string>

namespace frelvane::test {

class ListSigner {
public:
  ListSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~ListSigner() { EVP_PKEY_free(key_); }
  ListSigner(const ListSigner&) = delete;
  ListSigner& operator=(const ListSigner&) = delete;

  std::string PublicKey() const {
    unsigned char raw[32];
    std::size_t rawSize = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &rawSize);
    unsigned char b64[64];
    EVP_EncodeBlock(b64, raw, 32);
    return reinterpret_cast<char*>(b64);
  }
  std::string Sign(const std::string& message) const {
    std::string sig(64, '\0');
    std::size_t size = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }

private:
  EVP_PKEY* key_;
};

}  // namespace frelvane::test
