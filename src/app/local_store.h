#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace sky {

class CloudTransport;
class Engine;

// A data store inside this process (the simulator's): the program that links one hands a
// factory to the run; a program without one reaches stores over the network only.
class LocalStore {
 public:
  virtual ~LocalStore() = default;
  virtual CloudTransport& Transport() = 0;
  // The key its clients send (the settings' one, or any when the settings name none).
  virtual const std::string& ApplicationKey() const = 0;
  // From now on the store has no creative to show (the simulator's --ads empty).
  virtual void ServeNoAds() = 0;
};

// Makes the store for a run of `engine`, its file in `dataDir`.
using LocalStoreFactory =
    std::function<std::unique_ptr<LocalStore>(Engine& engine, const std::filesystem::path& dataDir)>;

}  // namespace sky
