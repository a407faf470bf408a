#pragma once
#include <cstdint>
#include <string>

namespace sky::cloud {

// Identifiers and tokens from the system's random source.
std::string RandomId(size_t length);  // letters and digits
std::string NewToken();               // 32 random bytes as hex
uint64_t RandomNumber();              // 64 random bits
// What the store keeps of a token: its SHA-256, never the token.
std::string TokenHash(const std::string& token);

}  // namespace sky::cloud
