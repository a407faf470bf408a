/*
 * Splits the room server's setting into host and port, and refuses text that does not fit before a
 * connection is tried.
 */
#include "platform/net/room_address.h"

#include <stdexcept>

#include "platform/base/settings.h"

namespace sky {

RoomAddress RoomAddress::Parse(const std::string& text) {
  // The last colon separates the port, so "::1:5055" gives host "::1" and port 5055.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0)
    throw std::invalid_argument("room address '" + text + "': expected HOST:PORT");
  const std::string port = text.substr(colon + 1);
  // The length and digit tests run before stoi, which would throw its own errors on "abc" or a
  // very long number; "99999" passes them and fails the range test.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) > 65535)
    throw std::invalid_argument("room address '" + text +
                                "': port must be a number from 0 to 65535");
  return {text.substr(0, colon), static_cast<uint16_t>(std::stoi(port))};
}

RoomAddress RoomAddress::FromSettings(const Settings& settings) {
  const std::string* text = settings.Find(kSetting);
  return Parse(text ? *text : kDefault);
}

bool RoomAddress::IsOnThisMachine() const {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace sky
