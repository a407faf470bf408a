#include "platform/guard/protected_cell.h"

#include <sodium.h>

#include <array>
#include <atomic>
#include <cstring>

#include "platform/guard/tamper_guard.h"

namespace sky {

namespace {

// Drawn once per process; nothing in a stored file or a dump depends on them.
struct RunKeys {
  uint64_t mask = 0;
  std::array<unsigned char, crypto_shorthash_KEYBYTES> check{};
};

const RunKeys& Keys() {
  static const RunKeys keys = [] {
    RunKeys k;
    if (sodium_init() >= 0) {
      randombytes_buf(&k.mask, sizeof k.mask);
      randombytes_buf(k.check.data(), k.check.size());
    }
    return k;
  }();
  return keys;
}

uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

uint64_t NextNonce() {
  static std::atomic<uint64_t> counter{0};
  return SplitMix(counter.fetch_add(1, std::memory_order_relaxed) ^ Keys().mask);
}

// The byte of the mask stream at position i of a cell with this nonce.
unsigned char MaskByte(uint64_t nonce, size_t i) {
  const uint64_t block = SplitMix(Keys().mask ^ nonce ^ (static_cast<uint64_t>(i / 8) << 1));
  return static_cast<unsigned char>(block >> (8 * (i % 8)));
}

}  // namespace

ProtectedCell::ProtectedCell() { Enroll(TamperGuard::Current()); }

ProtectedCell::ProtectedCell(const ProtectedCell& other) {
  Enroll(TamperGuard::Current() != nullptr ? TamperGuard::Current() : other.guard_);
  std::string plain;
  other.Load(plain);
  Store(plain);
  sodium_memzero(plain.data(), plain.size());
}

ProtectedCell& ProtectedCell::operator=(const ProtectedCell& other) {
  if (this != &other) {
    std::string plain;
    other.Load(plain);
    Store(plain);
    sodium_memzero(plain.data(), plain.size());
  }
  return *this;
}

ProtectedCell::~ProtectedCell() {
  if (guard_ != nullptr) guard_->Unregister(this);
}

void ProtectedCell::Enroll(TamperGuard* guard) {
  guard_ = guard;
  if (guard_ != nullptr) guard_->Register(this);
}

// Keyed over the masked bytes, with the nonce in the key, so the plain bytes never need to be
// laid out in memory for the check.
uint64_t ProtectedCell::Check() const {
  std::array<unsigned char, crypto_shorthash_KEYBYTES> key = Keys().check;
  for (size_t i = 0; i < sizeof nonce_; ++i) key[i] ^= static_cast<unsigned char>(nonce_ >> (8 * i));
  uint64_t out = 0;
  static_assert(crypto_shorthash_BYTES == sizeof out);
  crypto_shorthash(reinterpret_cast<unsigned char*>(&out),
                   reinterpret_cast<const unsigned char*>(encoded_.data()), encoded_.size(), key.data());
  return out;
}

bool ProtectedCell::Intact() const { return Check() == check_; }

void ProtectedCell::Store(std::string_view plain) {
  nonce_ = NextNonce();
  encoded_.resize(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    encoded_[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ MaskByte(nonce_, i));
  }
  check_ = Check();
}

void ProtectedCell::Decode(char* out) const {
  for (size_t i = 0; i < encoded_.size(); ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(encoded_[i]) ^ MaskByte(nonce_, i));
  }
}

void ProtectedCell::Load(std::string& out) const {
  if (!Intact() && guard_ != nullptr) guard_->Report();
  out.resize(encoded_.size());
  Decode(out.data());
}

void ProtectedCell::LoadInto(void* out, size_t size) const {
  if (!Intact() && guard_ != nullptr) guard_->Report();
  // A cell always holds the size it was stored with; anything else reads as zero bytes.
  std::memset(out, 0, size);
  if (encoded_.size() == size) Decode(static_cast<char*>(out));
}

}  // namespace sky
