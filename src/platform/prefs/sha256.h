#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sky {

// SHA-256 of our own, so that signing the stored preferences needs no outside crypto library.
class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;
  static constexpr size_t kBlockSize = 64;
  using Digest = std::array<uint8_t, kDigestSize>;

  Sha256();
  void Update(std::span<const uint8_t> data);
  void Update(std::string_view data);
  // Ends the hash; the object must not be updated afterwards.
  Digest Final();

  static Digest Of(std::string_view data);

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, kBlockSize> buffer_{};
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

// HMAC-SHA256 (RFC 2104) of a message under a key of any length.
Sha256::Digest HmacSha256(std::span<const uint8_t> key, std::string_view message);

// Lower-case hex of a digest.
std::string DigestHex(const Sha256::Digest& digest);

}  // namespace sky
