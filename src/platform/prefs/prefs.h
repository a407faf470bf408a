#pragma once
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/subscription.h"
#include "platform/prefs/prefs_signer.h"
#include "platform/prefs/prefs_value.h"

namespace sky {

// The player's stored preferences: a key -> typed value store (int32, float, bool, string) kept in
// one signed file in the data folder. Each write replaces the file atomically and durably, so a
// crash leaves every key old or new. Entries whose signature does not verify (a hand edit, a
// damaged file) are dropped and reported through Altered() and the subscribers; nothing here
// throws or stops the game, and a folder that can't be written keeps the values in memory.
// Single-threaded.
class Prefs {
 public:
  using Subscription = sky::Subscription;

  // Opens (or starts) the store in dir, creating the folder with mode 0700 if missing.
  explicit Prefs(std::filesystem::path dir);
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // $XDG_DATA_HOME/skyhop, or ~/.local/share/skyhop when that is unset.
  static std::filesystem::path DefaultDir();

  // A read yields def when the key is absent or holds another kind.
  int32_t GetInt(const std::string& key, int32_t def) const;
  float GetFloat(const std::string& key, float def) const;
  bool GetBool(const std::string& key, bool def) const;
  std::string GetString(const std::string& key, const std::string& def) const;

  void SetInt(const std::string& key, int32_t v);
  void SetFloat(const std::string& key, float v);
  void SetBool(const std::string& key, bool v);
  // Keys and string values must be valid UTF-8; anything else is refused with a logged line.
  void SetString(const std::string& key, const std::string& v);

  // True once an outside alteration of the stored file has been seen in this run.
  bool Altered() const { return altered_; }
  // Calls onAltered at once if an alteration was already seen, and on every later one.
  Subscription Subscribe(std::function<void()> onAltered) const;

  // key -> number/bool/string, sorted by key.
  nlohmann::json ToJson() const;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path StorePath() const;
  std::filesystem::path KeyPath() const;
  std::filesystem::path RejectedPath() const;

 private:
  // The store file as last seen: error is 0 (bytes hold it), ENOENT (no file) or why it
  // could not be read.
  struct Snapshot {
    int error = 0;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
  };

  template <typename T>
  T Get(const std::string& key, const T& def) const;
  void Set(const std::string& key, PrefsValue v);

  bool PrepareDir();
  bool LoadKey();
  bool CreateKey(bool replace);
  void LoadStore();
  Snapshot ReadStore() const;
  void Save();
  bool CheckDiskBeforeSave();
  void KeepRejectedCopy();
  void ReportAlteration(const std::string& what, const std::vector<std::string>& problems);

  std::filesystem::path dir_;
  PrefsSigner signer_;
  std::map<std::string, PrefsEntry> entries_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  Snapshot lastSeen_{ENOENT, {}};  // read at open or written by us
  bool persist_ = true;       // false: folder or key unusable, values live in memory only
  bool diskTrusted_ = true;   // false: the file on disk holds rejected content
  bool dirty_ = false;        // memory holds changes the last save did not make durable
  bool saveFailing_ = false;  // a save failure was logged and not yet followed by a success
  std::string keyLostReport_;  // why the key had to be made anew while a store stood beside it
  bool altered_ = false;
};

using PrefsSubscription = Subscription;

}  // namespace sky
