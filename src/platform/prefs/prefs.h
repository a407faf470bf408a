#pragma once
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky {

// The player's stored preferences: a key -> typed value store (int32, float, bool, string) kept in
// one signed file in the data folder. Each write replaces the file atomically and durably, so a
// crash leaves every key old or new. Entries whose signature does not verify (a hand edit, a
// damaged file) are dropped and reported through Altered() and the subscribers; nothing here
// throws or stops the game, and a folder that can't be written keeps the values in memory.
// Single-threaded.
class Prefs {
  struct Listeners;

 public:
  // Keeps one alteration callback alive; unsubscribes when destroyed. Safe to outlive the Prefs.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset();

   private:
    friend class Prefs;
    Subscription(std::weak_ptr<Listeners> listeners, uint64_t id)
        : listeners_(std::move(listeners)), id_(id) {}
    std::weak_ptr<Listeners> listeners_;
    uint64_t id_ = 0;
  };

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
  using Value = std::variant<int32_t, float, bool, std::string>;
  struct Entry {
    Value value;
    std::string sig;
  };
  struct Listeners {
    uint64_t nextId = 1;
    std::map<uint64_t, std::shared_ptr<std::function<void()>>> callbacks;
  };
  // The store file as last seen: error is 0 (bytes hold it), ENOENT (no file) or why it
  // could not be read.
  struct Snapshot {
    int error = 0;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
  };
  // What a store file turned out to hold.
  struct Verdict {
    std::map<std::string, Entry> trusted;
    std::vector<std::string> problems;  // empty when the whole file verified
  };

  template <typename T>
  T Get(const std::string& key, const T& def) const;
  void Set(const std::string& key, Value v);

  bool PrepareDir();
  bool LoadKey();
  bool CreateKey(bool replace);
  void LoadStore();
  Snapshot ReadStore() const;
  Verdict Verify(const std::string& bytes) const;
  std::optional<Entry> VerifyEntry(const std::string& key, const nlohmann::json& e) const;
  std::string EntrySig(const std::string& key, const Value& v) const;
  std::string StoreSig(const std::vector<std::pair<std::string, std::string>>& keySigs) const;
  std::string Serialize() const;
  void Save();
  bool CheckDiskBeforeSave();
  void KeepRejectedCopy();
  void ReportAlteration(const std::string& what, const std::vector<std::string>& problems);
  void NotifyAltered();

  std::filesystem::path dir_;
  std::array<uint8_t, 32> key_{};
  std::map<std::string, Entry> entries_;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  Snapshot lastSeen_{ENOENT, {}};  // read at open or written by us
  bool persist_ = true;       // false: folder or key unusable, values live in memory only
  bool diskTrusted_ = true;   // false: the file on disk holds rejected content
  bool dirty_ = false;        // memory holds changes the last save did not make durable
  bool saveFailing_ = false;  // a save failure was logged and not yet followed by a success
  bool altered_ = false;
};

using PrefsSubscription = Prefs::Subscription;

}  // namespace sky
