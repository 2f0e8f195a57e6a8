#pragma once
// Checks of downloaded bytes: SHA-256 and MD5 digests of files, the "sha256:<hex>" / "md5:<hex>"
// hash texts an update list records, and Ed25519 signatures of list files (OpenSSL libcrypto).
// Thread rule: pure functions, safe from any thread.
// Failure: an unreadable file, a malformed hash text or key, or a wrong signature gives false /
// an empty digest; nothing throws.

#include <string>
#include <string_view>

namespace frelvane {

// Lower-case hex digest of a whole file; empty when the file cannot be read.
std::string FileDigestHex(const std::string& path,
                          std::string_view algorithm /* "sha256" or "md5" */);

// The hash text for a list entry from its attribute values: "sha256:<hex>" when sha256 is given
// (kept as written, lower-cased, even when malformed, so such a file never passes), else
// "md5:<hex>" when md5 is 32 hex digits, else empty.
std::string MakeHashText(std::string_view sha256, std::string_view md5);

// True when hashText is empty (nothing to check) or the file's digest equals it.
bool FileMatchesHash(const std::string& path, const std::string& hashText);

// Verifies a detached 64-byte Ed25519 signature of message with a base64-encoded 32-byte public key.
bool VerifyEd25519(std::string_view message, std::string_view signature,
                   std::string_view publicKeyBase64);

// Signature file that travels beside a list file.
inline std::string SignaturePath(const std::string& listPath) { return listPath + ".sig"; }

}  // namespace frelvane
