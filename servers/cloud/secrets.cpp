/*
 * Draws bytes from the system's random source and shapes them into numbers, identifiers and
 * tokens, all through Fill, which either fills the whole buffer or throws. Tokens are hashed here
 * too.
 */
#include "servers/cloud/secrets.h"

#include <stdexcept>
#include <vector>

#include <sys/random.h>

#include "platform/prefs/sha256.h"

namespace sky::cloud {

namespace {

void Fill(unsigned char* out, size_t n) {
  // getrandom may deliver fewer bytes than asked for, so the rest is requested again.
  while (n > 0) {
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) throw std::runtime_error("the system's random source failed");
    out += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

uint64_t RandomNumber() {
  unsigned char b[8];
  Fill(b, sizeof b);
  uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

std::string RandomId(size_t length) {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string id;
  // Byte 61 gives 'z', 62 wraps to '0' and 250 is dropped, so one draw may not be enough.
  while (id.size() < length) {
    unsigned char b[32];
    Fill(b, sizeof b);
    // 248 = 4 * 62: dropping the rest keeps every letter equally likely.
    for (unsigned char c : b)
      if (c < 248 && id.size() < length) id += kAlphabet[c % 62];
  }
  return id;
}

std::string NewToken() {
  unsigned char b[32];
  Fill(b, sizeof b);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (unsigned char c : b) {
    t += kHex[c >> 4];
    t += kHex[c & 15];
  }
  return t;
}

std::string TokenHash(const std::string& token) { return DigestHex(Sha256::Of(token)); }

}  // namespace sky::cloud
