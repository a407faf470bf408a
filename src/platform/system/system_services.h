#pragma once
#include <string>

namespace sky {

// What the game asks of the operating system: open an address (the store page), and the share
// sheet with a text and an address.
class SystemServices {
 public:
  virtual ~SystemServices() = default;
  virtual void OpenAddress(const std::string& url) = 0;
  virtual void Share(const std::string& text, const std::string& url) = 0;
};

}  // namespace sky
