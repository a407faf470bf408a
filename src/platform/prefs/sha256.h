#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <sodium.h>

namespace sky {

// SHA-256 and HMAC-SHA256 as the stored preferences sign with them, on libsodium.
class Sha256 {
 public:
  static constexpr size_t kDigestSize = crypto_hash_sha256_BYTES;
  using Digest = std::array<uint8_t, kDigestSize>;

  Sha256();
  void Update(std::span<const uint8_t> data);
  void Update(std::string_view data);
  // Ends the hash; the object must not be updated afterwards.
  Digest Final();

  static Digest Of(std::string_view data);

 private:
  crypto_hash_sha256_state state_;
};

// HMAC-SHA256 (RFC 2104) of a message under a key of any length.
Sha256::Digest HmacSha256(std::span<const uint8_t> key, std::string_view message);

// Lower-case hex of a digest.
std::string DigestHex(const Sha256::Digest& digest);

}  // namespace sky
