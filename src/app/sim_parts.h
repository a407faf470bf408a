#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/local_store.h"
#include "app/sim_options.h"

namespace sky {

class Renderer;

// What a headless run gets from the program that links it: the data store of this process
// and the pictures of --shot frames. A run without them reaches stores over the network or
// none (--cloud, --offline) and refuses --shot; the replay verifier of skyhop-cloud needs neither.
struct SimParts {
  using ShotFactory = std::function<std::unique_ptr<Renderer>(
      const std::vector<SimOptions::Shot>& shots, Vector2 screen, const std::filesystem::path& assetsDir)>;

  LocalStoreFactory localStore;
  ShotFactory shots;
};

}  // namespace sky
