#pragma once
#include <string>
#include <string_view>

namespace sky::cloud {

// Bytes as text any database stores as it is (the replays waiting to be played).
std::string Base64Encode(std::string_view bytes);
// Throws std::runtime_error on text that is not base64.
std::string Base64Decode(std::string_view text);

}  // namespace sky::cloud
