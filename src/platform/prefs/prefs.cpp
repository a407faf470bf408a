/*
 * Keeps typed preferences in memory and mirrors them to a signed JSON file. Opening goes folder,
 * key, store, because the store can be checked only once the signer has its key; if the folder or
 * key fails, persist_ is false and values live in memory alone. A changed value is signed in Set,
 * and Save then rewrites the whole file through a temporary one. Before writing, Save compares the
 * disk with lastSeen_, the content last read or written, to notice changes made by others. Such
 * alterations are logged, remembered in altered_ and passed on to subscribers.
 */
#include "platform/prefs/prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "platform/base/utf8_text.h"
#include "platform/prefs/durable_file.h"

namespace sky {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kStoreName = "prefs.json";
constexpr const char* kKeyName = "prefs.key";
constexpr const char* kRejectedName = "prefs.json.rejected";
constexpr size_t kMaxLoggedProblems = 8;

void Log(const std::string& line) { std::cerr << "prefs: " << line << '\n'; }

std::string Quoted(const std::string& s) {
  // The replace handler matters: by default dump throws on invalid UTF-8, and Set logs keys that
  // are refused for just that.
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// ---- Opening ----

Prefs::Prefs(fs::path dir) : dir_(std::move(dir)) {
  persist_ = PrepareDir() && LoadKey();
  if (!persist_) return;
  try {
    LoadStore();
  } catch (const std::exception& e) {
    // Nothing that the files hold may stop the game: start from defaults, keep the file aside.
    entries_.clear();
    // Makes the next Save put the file aside before replacing it.
    diskTrusted_ = false;
    ReportAlteration(std::string("the store could not be loaded (") + e.what() + ")", {});
  }
}

fs::path Prefs::StorePath() const { return dir_ / kStoreName; }
fs::path Prefs::KeyPath() const { return dir_ / kKeyName; }
fs::path Prefs::RejectedPath() const { return dir_ / kRejectedName; }

fs::path Prefs::DefaultDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory convention says.
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) return fs::path(xdg) / "skyhop";
  std::string home;
  // An empty HOME counts as unset, and the user database is asked instead.
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  // With no home at all, the folder is relative to the working directory.
  if (home.empty()) return fs::path("skyhop-data");
  return fs::path(home) / ".local" / "share" / "skyhop";
}

bool Prefs::PrepareDir() {
  if (DurableFile::MakeDirs(dir_)) return true;
  // Taken at once, since building the message may change errno.
  const int error = errno;
  Log("cannot create the folder " + dir_.string() + ": " + DurableFile::ErrorText(error) +
      "; preferences are kept in memory for this run only");
  return false;
}

bool Prefs::LoadKey() {
  std::string bytes;
  const int error = DurableFile::Read(KeyPath(), bytes);
  PrefsSigner::Key key{};
  // Only a file of exactly the key's length is accepted; a shorter or longer one is handled as
  // damaged below.
  if (error == 0 && bytes.size() == key.size()) {
    std::copy(bytes.begin(), bytes.end(), key.begin());
    std::fill(bytes.begin(), bytes.end(), '\0');
    signer_.SetKey(key);
    return true;
  }
  if (error == ENOENT) {
    // A store without its key can't be checked: say so, rather than blame the store.
    std::string store;
    // Any result but ENOENT means something stands at the store's path, even if it can't be read.
    // The report is only kept here; LoadStore logs it if the store then fails its check.
    if (DurableFile::Read(StorePath(), store) != ENOENT) {
      keyLostReport_ = "the signing key " + KeyPath().string() +
                       " is missing; a new key is made and the stored values can't be trusted";
    }
    return CreateKey(false);
  }
  if (error == 0) {
    keyLostReport_ = "the signing key file " + KeyPath().string() +
                     " is damaged; a new key is made and the stored values can't be trusted";
    ReportAlteration(keyLostReport_, {});
    // The damaged file still holds the name, so the new key has to replace it; link would fail
    // with EEXIST.
    return CreateKey(true);
  }
  // The key may be intact but unreadable just now. Making a new one would leave the values signed
  // with the old key failing their check, so the file is left alone.
  Log("cannot read the signing key " + KeyPath().string() + ": " + DurableFile::ErrorText(error) +
      "; preferences are neither loaded nor saved in this run");
  return false;
}

bool Prefs::CreateKey(bool replace) {
  PrefsSigner::Key key{};
  if (!PrefsSigner::NewKey(key)) {
    Log("no random source for a signing key; preferences are kept in memory for this run only");
    return false;
  }
  // Set before the key reaches the disk, so entries can be signed even if storing it fails and the
  // run stays in memory.
  signer_.SetKey(key);
  const fs::path path = KeyPath(), tmp = DurableFile::TmpPath(path);
  std::string error = DurableFile::WriteNew(tmp, std::string(key.begin(), key.end()));
  if (error.empty()) {
    // link() never replaces: a key that another run made meanwhile wins, and we read it.
    if (replace || ::link(tmp.c_str(), path.c_str()) != 0) {
      if (!replace && errno == EEXIST) {
        ::unlink(tmp.c_str());
        // Reads the winner's key, which takes the place of the one set in the signer above.
        return LoadKey();
      }
      if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot store " + path.string() + ": " + DurableFile::ErrorText(errno);
      }
    }
    ::unlink(tmp.c_str());
  }
  if (error.empty()) error = DurableFile::SyncDir(dir_);
  if (error.empty()) return true;
  Log(error + "; preferences are kept in memory for this run only");
  return false;
}

// The error and the bytes form one value, so a store that vanishes or becomes unreadable compares
// as changed, just like edited bytes.
Prefs::Snapshot Prefs::ReadStore() const {
  Snapshot s;
  s.error = DurableFile::Read(StorePath(), s.bytes);
  return s;
}

void Prefs::LoadStore() {
  lastSeen_ = ReadStore();
  // No store yet is the normal first run, not an alteration.
  if (lastSeen_.error == ENOENT) return;
  if (lastSeen_.error != 0) {
    diskTrusted_ = false;
    ReportAlteration("the store file can't be read (" + DurableFile::ErrorText(lastSeen_.error) +
                         "); stored values read as their defaults",
                     {});
    return;
  }
  PrefsSigner::Verdict verdict = signer_.Verify(lastSeen_.bytes);
  // Entries that pass are kept even when others fail, so one bad value does not cost the rest.
  entries_ = std::move(verdict.trusted);
  if (verdict.problems.empty()) return;
  diskTrusted_ = false;
  if (!keyLostReport_.empty()) {
    // The values fail because the key went, not because the store was edited.
    if (!altered_) ReportAlteration(keyLostReport_, {});
    return;
  }
  ReportAlteration("the store file was changed outside the game; what fails its check reads as its default",
                   verdict.problems);
}

// ---- Reading and writing values ----

template <typename T>
T Prefs::Get(const std::string& key, const T& def) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return def;
  // The stored type must match exactly and nothing is converted: after SetInt("x", 3),
  // GetFloat("x", 0.5f) returns 0.5.
  const T* v = std::get_if<T>(&it->second.value);
  return v != nullptr ? *v : def;
}

int32_t Prefs::GetInt(const std::string& key, int32_t def) const { return Get<int32_t>(key, def); }
float Prefs::GetFloat(const std::string& key, float def) const { return Get<float>(key, def); }
bool Prefs::GetBool(const std::string& key, bool def) const { return Get<bool>(key, def); }
std::string Prefs::GetString(const std::string& key, const std::string& def) const {
  return Get<std::string>(key, def);
}

void Prefs::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void Prefs::SetFloat(const std::string& key, float v) { Set(key, v); }
void Prefs::SetBool(const std::string& key, bool v) { Set(key, v); }
void Prefs::SetString(const std::string& key, const std::string& v) { Set(key, v); }

void Prefs::Set(const std::string& key, PrefsValue v) {
  // The file is JSON, which holds only UTF-8; refusing keeps the stored value instead of a mangled one.
  const auto* text = std::get_if<std::string>(&v);
  if (!Utf8Text::IsValid(key) || (text != nullptr && !Utf8Text::IsValid(*text))) {
    Log("refused to store " + Quoted(key) + ": keys and strings must be valid UTF-8; the old value stays");
    return;
  }
  const auto it = entries_.find(key);
  // Setting the same value again writes nothing, unless an earlier save failed; then it serves as
  // a retry.
  if (it != entries_.end() && PrefsValueText::Same(it->second.value, v) && !dirty_) return;
  // The signature must be made before v is moved into the entry.
  std::string sig = signer_.EntrySig(key, v);
  entries_.insert_or_assign(key, PrefsEntry{std::move(v), std::move(sig)});
  Save();
}

nlohmann::json Prefs::ToJson() const {
  json out = json::object();
  // Holds plain values only, without their signatures.
  for (const auto& [key, entry] : entries_) out[key] = PrefsValueText::ToPlain(entry.value);
  return out;
}

// ---- Saving ----

void Prefs::Save() {
  if (!persist_) {
    dirty_ = true;
    return;
  }
  // Has to come first: it refreshes lastSeen_ and diskTrusted_, which decide whether the old file
  // is put aside.
  const bool alteredNow = CheckDiskBeforeSave();
  if (!diskTrusted_) KeepRejectedCopy();
  const std::string bytes = signer_.Serialize(entries_);
  const fs::path store = StorePath(), tmp = DurableFile::TmpPath(store);
  std::string error = DurableFile::WriteNew(tmp, bytes);
  if (error.empty()) {
    if (::rename(tmp.c_str(), store.c_str()) == 0) {
      // Records our own write, so that the next check does not take it for an outside change. This
      // holds even if the folder sync below fails, as the new file is already in place.
      lastSeen_ = Snapshot{0, bytes};
      diskTrusted_ = true;
      error = DurableFile::SyncDir(dir_);
    } else {
      error = "cannot replace " + store.string() + ": " + DurableFile::ErrorText(errno);
      ::unlink(tmp.c_str());
    }
  }
  dirty_ = !error.empty();
  // A row of failures is logged once, at its start, and its end once below.
  if (!error.empty() && !saveFailing_) {
    Log(error + "; preferences are kept in memory and saved again on the next change");
  }
  if (error.empty() && saveFailing_) Log("saving works again in " + dir_.string());
  saveFailing_ = !error.empty();
  // Comes last, so a listener that sets a value and so saves again finds the state of this save
  // complete.
  if (alteredNow) Listeners::NotifyAll(listeners_);
}

// True when the file on disk changed since we last saw it in a way that fails its check.
// Memory stays as it is: its values are ours, and the next save writes them back.
bool Prefs::CheckDiskBeforeSave() {
  Snapshot now = ReadStore();
  if (now == lastSeen_) return false;
  // Updated before any report, so the same alteration is not reported again if the save that
  // follows fails.
  lastSeen_ = std::move(now);
  if (lastSeen_.error == ENOENT) {
    // Nothing is left on disk to put aside.
    diskTrusted_ = true;
    ReportAlteration("the store file was removed outside the game; it is written anew", {});
    return true;
  }
  if (lastSeen_.error != 0) {
    diskTrusted_ = false;
    ReportAlteration("the store file can't be read (" + DurableFile::ErrorText(lastSeen_.error) + ")", {});
    return true;
  }
  const PrefsSigner::Verdict verdict = signer_.Verify(lastSeen_.bytes);
  // A file that verifies whole was written with our key (another run of the game): not an alteration.
  diskTrusted_ = verdict.problems.empty();
  if (diskTrusted_) return false;
  ReportAlteration("the store file was changed outside the game; the values of this run are written back",
                   verdict.problems);
  return true;
}

// A rejected file is kept beside the store for a look, never read back. A hard link keeps the store
// itself in place until the new one replaces it, so a crash in between loses nothing.
void Prefs::KeepRejectedCopy() {
  // A missing store has nothing to link, and a folder can't be hard-linked.
  if (lastSeen_.error == ENOENT || lastSeen_.error == EISDIR) return;
  const fs::path rejected = RejectedPath(), tmp = DurableFile::TmpPath(rejected);
  ::unlink(tmp.c_str());
  // link refuses an existing name, so the copy is linked under a temporary name and renamed over
  // an older rejected file. A failure is only logged, and the save goes on.
  if (::link(StorePath().c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), rejected.c_str()) != 0) {
    Log("cannot keep the rejected store as " + rejected.string() + ": " + DurableFile::ErrorText(errno));
    ::unlink(tmp.c_str());
  }
}

void Prefs::ReportAlteration(const std::string& what, const std::vector<std::string>& problems) {
  // Nothing in this code clears the flag, so Subscribe can still tell those who come later in the
  // run.
  altered_ = true;
  Log(what + " [" + StorePath().string() + "]");
  for (size_t i = 0; i < problems.size() && i < kMaxLoggedProblems; ++i) Log("  " + problems[i]);
  // With 11 problems, 8 are listed and the last line says 3 more.
  if (problems.size() > kMaxLoggedProblems) {
    Log("  ... and " + std::to_string(problems.size() - kMaxLoggedProblems) + " more");
  }
}

// ---- Subscribers ----

Prefs::Subscription Prefs::Subscribe(std::function<void()> onAltered) const {
  const bool callNow = altered_ && onAltered;
  // Copied before onAltered is moved into the list. The immediate call makes up for alterations
  // found while opening, before anyone could subscribe.
  std::function<void()> now = callNow ? onAltered : nullptr;
  Subscription sub(listeners_, listeners_->Add(std::move(onAltered)));
  if (now) now();
  return sub;
}

}  // namespace sky
