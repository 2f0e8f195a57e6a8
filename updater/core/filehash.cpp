// File digests, list hash texts and Ed25519 list signatures.
#include "updater/core/filehash.hpp"

#include "updater/core/textutil.hpp"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace frelvane {

namespace {

// True only for a non-empty text made of ASCII hex digits in either case, so an empty expected
// digest never matches.
bool IsHex(std::string_view text) {
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return !text.empty();
}

// Deleters that let unique_ptr free the OpenSSL context and key on every early return below.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

}  // namespace

// Any algorithm other than the exact lower-case "sha256" or "md5" gives an empty string. So do an
// unreadable file and any OpenSSL failure, which lets callers treat empty as "no digest".
std::string FileDigestHex(const std::string& path, std::string_view algorithm) {
  const EVP_MD* md = algorithm == "sha256" ? EVP_sha256()
                     : algorithm == "md5"  ? EVP_md5()
                                           : nullptr;
  if (!md) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
  // The file is hashed in 64 KiB chunks. gcount picks up the short last read, which also sets
  // failbit and ends the loop.
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = in.gcount();
    if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
      return {};
  }
  // Reaching end of file sets only eofbit and failbit, so bad() singles out a real read error.
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
  // Each byte becomes two hex characters, high nibble first: 0xA7 gives "a7". SHA-256 therefore
  // yields 64 characters and MD5 yields 32.
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string MakeHashText(std::string_view sha256, std::string_view md5) {
  const std::string s = ToLowerAscii(Trim(sha256));
  if (!s.empty()) return "sha256:" + s;
  const std::string m = ToLowerAscii(Trim(md5));
  if (m.size() == 32 && IsHex(m)) return "md5:" + m;
  return {};
}

bool FileMatchesHash(const std::string& path, const std::string& hashText) {
  if (hashText.empty()) return true;
  const auto colon = hashText.find(':');
  if (colon == std::string::npos) return false;
  const std::string algorithm = hashText.substr(0, colon);
  const std::string expected = hashText.substr(colon + 1);
  // Only these two lower-case algorithm names are accepted, each with its exact hex length. A
  // malformed sha256 text that MakeHashText kept fails here before any file is read.
  const std::size_t hexSize = algorithm == "sha256" ? 64 : algorithm == "md5" ? 32 : 0;
  if (hexSize == 0 || expected.size() != hexSize || !IsHex(expected)) return false;
  const std::string actual = FileDigestHex(path, algorithm);
  // The expected hex is lower-cased to match FileDigestHex, so upper- and lower-case digests
  // compare equal. An unreadable file never matches.
  return !actual.empty() && actual == ToLowerAscii(expected);
}

bool VerifyEd25519(std::string_view message, std::string_view signature,
                   std::string_view publicKeyBase64) {
  if (signature.size() != 64) return false;
  const std::string key64 = Trim(publicKeyBase64);
  // The 128-character cap keeps decoding inside key, because 128 base64 characters decode to at
  // most 96 bytes.
  if (key64.empty() || key64.size() > 128) return false;
  unsigned char key[128];
  const int decoded = EVP_DecodeBlock(key, reinterpret_cast<const unsigned char*>(key64.data()),
                                      static_cast<int>(key64.size()));
  // EVP_DecodeBlock counts padding bytes as data: a 32-byte key is 44 characters with one "=".
  int keySize = decoded;
  // Example: a 44-character key ending in one "=" decodes to 33 counted bytes, and minus 1 gives
  // 32. A decode error returns -1, which skips this step and then fails the size check.
  if (decoded > 0 && key64.back() == '=')
    keySize -= key64.size() >= 2 && key64[key64.size() - 2] == '=' ? 2 : 1;
  if (keySize != 32) return false;
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key, 32));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 takes no separate digest, so the digest argument is null and the whole message is
  // checked in one EVP_DigestVerify call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace frelvane
