#include "platform/prefs/sha256.h"

#include <cstdlib>
#include <iostream>

namespace sky {

namespace {

// sodium_init is safe to call from any thread, any number of times; it fails only when the
// library can't find a random source, which the hash functions don't need, but say so.
void EnsureSodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) std::cerr << "prefs: libsodium could not start its random source\n";
    return true;
  }();
  (void)ready;
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Sha256::Sha256() {
  EnsureSodium();
  crypto_hash_sha256_init(&state_);
}

void Sha256::Update(std::span<const uint8_t> data) { crypto_hash_sha256_update(&state_, data.data(), data.size()); }

void Sha256::Update(std::string_view data) { crypto_hash_sha256_update(&state_, Bytes(data), data.size()); }

Sha256::Digest Sha256::Final() {
  Digest out{};
  crypto_hash_sha256_final(&state_, out.data());
  return out;
}

Sha256::Digest Sha256::Of(std::string_view data) {
  Sha256 h;
  h.Update(data);
  return h.Final();
}

Sha256::Digest HmacSha256(std::span<const uint8_t> key, std::string_view message) {
  EnsureSodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, Bytes(message), message.size());
  Sha256::Digest out{};
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
  return out;
}

std::string DigestHex(const Sha256::Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

}  // namespace sky
