#pragma once

namespace sky {

class Component;

// The share and review buttons of the menu and of the climbs: the share sheet with the game's
// fixed text and its store page address, and the store page itself (a setting).
class StorePage {
 public:
  static constexpr const char* kShareText = "\n#ピコラン #オンライン対戦\n";

  static void Share(const Component& from);
  static void Review(const Component& from);
};

}  // namespace sky
