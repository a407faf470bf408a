#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <system_error>

#include "platform/prefs/sha256.h"

namespace sky {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kStoreName = "prefs.json";
constexpr const char* kKeyName = "prefs.key";
constexpr const char* kRejectedName = "prefs.json.rejected";
constexpr const char* kTmpSuffix = ".tmp";
constexpr int kFormatVersion = 1;
constexpr size_t kSigHexSize = Sha256::kDigestSize * 2;
constexpr size_t kMaxLoggedProblems = 8;
constexpr const char* kKindNames[] = {"int", "float", "bool", "string"};

void Log(const std::string& line) { std::cerr << "prefs: " << line << '\n'; }

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Quoted and escaped, so that a key from a hand-edited file can't forge log lines.
std::string Quoted(const std::string& s) {
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

fs::path TmpPath(const fs::path& file) {
  fs::path tmp = file;
  tmp += kTmpSuffix;
  return tmp;
}

// Reads a whole regular file; returns 0 or the errno of the failure.
int ReadFile(const fs::path& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  char buf[16384];
  while (error == 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (error != 0) out.clear();
  return error;
}

// Writes bytes to path (mode 0600) and flushes them to the disk before returning; "" on success.
std::string WriteDurably(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot create " + path.string() + ": " + ErrorText(errno);
  std::string error;
  // An older leftover temp file keeps its mode through O_TRUNC; the stored files stay private.
  if (::fchmod(fd, 0600) != 0) error = "cannot set the mode of " + path.string();
  for (size_t done = 0; error.empty() && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = "cannot write " + path.string() + ": " + ErrorText(errno);
    else done += static_cast<size_t>(n);
  }
  if (error.empty() && ::fsync(fd) != 0) error = "cannot flush " + path.string() + ": " + ErrorText(errno);
  if (::close(fd) != 0 && error.empty()) error = "cannot close " + path.string() + ": " + ErrorText(errno);
  if (!error.empty()) ::unlink(path.c_str());
  return error;
}

// Makes a rename or link inside dir durable. Filesystems that can't sync a folder say EINVAL.
std::string SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot open folder " + dir.string() + ": " + ErrorText(errno);
  std::string error;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    error = "cannot flush folder " + dir.string() + ": " + ErrorText(errno);
  }
  ::close(fd);
  return error;
}

bool MakeDirs(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !MakeDirs(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RandomBytes(uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == ENOSYS) break;
    else if (n < 0 && errno != EINTR) return false;
  }
  if (done == size) return true;
  // Kernels without getrandom(2) still have the device.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(fd);
  return done == size;
}

// Shortest decimal that reads back to the same float ("0.1", "-0", "inf", "nan").
std::string FloatText(float v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::optional<float> ParseFloat(const std::string& s) {
  float v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// The form of a value that its signature covers.
std::string CanonicalText(const std::variant<int32_t, float, bool, std::string>& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<0>(v));
    case 1: return FloatText(std::get<1>(v));
    case 2: return std::get<2>(v) ? "true" : "false";
    default: return std::get<3>(v);
  }
}

// Length-prefixed, so that no two different field lists sign the same message.
void AppendField(std::string& msg, const std::string& field) {
  msg += std::to_string(field.size());
  msg += ':';
  msg += field;
}

bool SameValue(const std::variant<int32_t, float, bool, std::string>& a,
               const std::variant<int32_t, float, bool, std::string>& b) {
  if (a.index() != b.index()) return false;
  if (a.index() != 1) return a == b;
  // Bitwise, so that -0 replaces 0 and a NaN is not rewritten on every set.
  const float fa = std::get<1>(a), fb = std::get<1>(b);
  return std::memcmp(&fa, &fb, sizeof fa) == 0;
}

// Compares without an early exit, so that timing tells nothing about a signature.
bool SigEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::optional<int32_t> ParseInt(const json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  const auto i = v.get<int64_t>();
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(i);
}

}  // namespace

// ---- Subscription ----

Prefs::Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {
  other.listeners_.reset();
}

Prefs::Subscription& Prefs::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Reset();
    listeners_ = std::move(other.listeners_);
    other.listeners_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Prefs::Subscription::Reset() {
  if (auto listeners = listeners_.lock()) listeners->callbacks.erase(id_);
  listeners_.reset();
  id_ = 0;
}

// ---- Opening ----

Prefs::Prefs(fs::path dir) : dir_(std::move(dir)) {
  persist_ = PrepareDir() && LoadKey();
  if (!persist_) return;
  try {
    LoadStore();
  } catch (const std::exception& e) {
    // Nothing that the files hold may stop the game: start from defaults, keep the file aside.
    entries_.clear();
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
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  if (home.empty()) return fs::path("skyhop-data");
  return fs::path(home) / ".local" / "share" / "skyhop";
}

bool Prefs::PrepareDir() {
  if (MakeDirs(dir_)) return true;
  const int error = errno;
  Log("cannot create the folder " + dir_.string() + ": " + ErrorText(error) +
      "; preferences are kept in memory for this run only");
  return false;
}

bool Prefs::LoadKey() {
  std::string bytes;
  const int error = ReadFile(KeyPath(), bytes);
  if (error == 0 && bytes.size() == key_.size()) {
    std::copy(bytes.begin(), bytes.end(), key_.begin());
    std::fill(bytes.begin(), bytes.end(), '\0');
    return true;
  }
  if (error == ENOENT) return CreateKey(false);
  if (error == 0) {
    ReportAlteration("the signing key file " + KeyPath().string() +
                         " is damaged; a new key is made and the stored values can't be trusted",
                     {});
    return CreateKey(true);
  }
  Log("cannot read the signing key " + KeyPath().string() + ": " + ErrorText(error) +
      "; preferences are neither loaded nor saved in this run");
  return false;
}

bool Prefs::CreateKey(bool replace) {
  if (!RandomBytes(key_.data(), key_.size())) {
    Log("no random source for a signing key; preferences are kept in memory for this run only");
    return false;
  }
  const fs::path path = KeyPath(), tmp = TmpPath(path);
  std::string error = WriteDurably(tmp, std::string(key_.begin(), key_.end()));
  if (error.empty()) {
    // link() never replaces: a key that another run made meanwhile wins, and we read it.
    if (replace || ::link(tmp.c_str(), path.c_str()) != 0) {
      if (!replace && errno == EEXIST) {
        ::unlink(tmp.c_str());
        return LoadKey();
      }
      if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot store " + path.string() + ": " + ErrorText(errno);
      }
    }
    ::unlink(tmp.c_str());
  }
  if (error.empty()) error = SyncDir(dir_);
  if (error.empty()) return true;
  Log(error + "; preferences are kept in memory for this run only");
  return false;
}

Prefs::Snapshot Prefs::ReadStore() const {
  Snapshot s;
  s.error = ReadFile(StorePath(), s.bytes);
  return s;
}

void Prefs::LoadStore() {
  lastSeen_ = ReadStore();
  if (lastSeen_.error == ENOENT) return;
  if (lastSeen_.error != 0) {
    diskTrusted_ = false;
    ReportAlteration("the store file can't be read (" + ErrorText(lastSeen_.error) +
                         "); stored values read as their defaults",
                     {});
    return;
  }
  Verdict verdict = Verify(lastSeen_.bytes);
  entries_ = std::move(verdict.trusted);
  if (verdict.problems.empty()) return;
  diskTrusted_ = false;
  ReportAlteration("the store file was changed outside the game; what fails its check reads as its default",
                   verdict.problems);
}

// ---- Signing and checking ----

std::string Prefs::EntrySig(const std::string& key, const Value& v) const {
  std::string msg = "skyhop-prefs-entry-v1\n";
  AppendField(msg, kKindNames[v.index()]);
  AppendField(msg, key);
  AppendField(msg, CanonicalText(v));
  return DigestHex(HmacSha256(key_, msg));
}

// Signs which entries the file holds, so that a removed entry or one brought back from an older
// file is noticed too.
std::string Prefs::StoreSig(const std::vector<std::pair<std::string, std::string>>& keySigs) const {
  std::string msg = "skyhop-prefs-store-v1\n";
  for (const auto& [key, sig] : keySigs) {
    AppendField(msg, key);
    AppendField(msg, sig);
  }
  return DigestHex(HmacSha256(key_, msg));
}

std::optional<Prefs::Entry> Prefs::VerifyEntry(const std::string& key, const json& e) const {
  if (!e.is_object()) return std::nullopt;
  const auto kind = e.find("kind"), value = e.find("value"), sig = e.find("sig");
  if (kind == e.end() || value == e.end() || sig == e.end()) return std::nullopt;
  if (!kind->is_string() || !sig->is_string() || sig->get_ref<const std::string&>().size() != kSigHexSize) {
    return std::nullopt;
  }
  const auto& kindName = kind->get_ref<const std::string&>();
  std::optional<Value> v;
  if (kindName == kKindNames[0]) {
    if (auto i = ParseInt(*value)) v = *i;
  } else if (kindName == kKindNames[1]) {
    if (value->is_string()) {
      if (auto f = ParseFloat(value->get_ref<const std::string&>())) v = *f;
    }
  } else if (kindName == kKindNames[2]) {
    if (value->is_boolean()) v = value->get<bool>();
  } else if (kindName == kKindNames[3]) {
    if (value->is_string()) v = value->get<std::string>();
  }
  if (!v) return std::nullopt;
  const auto& sigText = sig->get_ref<const std::string&>();
  if (!SigEquals(EntrySig(key, *v), sigText)) return std::nullopt;
  return Entry{std::move(*v), sigText};
}

Prefs::Verdict Prefs::Verify(const std::string& bytes) const {
  Verdict verdict;
  const json doc = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    verdict.problems.push_back(bytes.empty() ? "the file is empty" : "the file is not valid JSON");
    return verdict;
  }
  const auto version = doc.is_object() ? doc.find("version") : doc.end();
  const auto entries = doc.is_object() ? doc.find("entries") : doc.end();
  if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion ||
      entries == doc.end() || !entries->is_object()) {
    verdict.problems.push_back("the file is not a version " + std::to_string(kFormatVersion) + " store");
    return verdict;
  }
  std::vector<std::pair<std::string, std::string>> keySigs;
  for (const auto& [key, e] : entries->items()) {
    const auto sig = e.is_object() ? e.find("sig") : e.end();
    keySigs.emplace_back(key, sig != e.end() && sig->is_string() ? sig->get<std::string>() : "");
    if (auto entry = VerifyEntry(key, e)) {
      verdict.trusted.emplace(key, std::move(*entry));
    } else {
      verdict.problems.push_back("entry " + Quoted(key) + " fails its check");
    }
  }
  const auto sig = doc.find("sig");
  if (sig == doc.end() || !sig->is_string() || !SigEquals(StoreSig(keySigs), sig->get<std::string>())) {
    verdict.problems.push_back("the list of entries fails its check (an entry was added or removed)");
  }
  return verdict;
}

// ---- Reading and writing values ----

template <typename T>
T Prefs::Get(const std::string& key, const T& def) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return def;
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

void Prefs::Set(const std::string& key, Value v) {
  // The file is JSON, which holds only UTF-8; refusing keeps the stored value instead of a mangled one.
  const auto* text = std::get_if<std::string>(&v);
  if (!IsUtf8(key) || (text != nullptr && !IsUtf8(*text))) {
    Log("refused to store " + Quoted(key) + ": keys and strings must be valid UTF-8; the old value stays");
    return;
  }
  const auto it = entries_.find(key);
  if (it != entries_.end() && SameValue(it->second.value, v) && !dirty_) return;
  std::string sig = EntrySig(key, v);
  entries_.insert_or_assign(key, Entry{std::move(v), std::move(sig)});
  Save();
}

nlohmann::json Prefs::ToJson() const {
  json out = json::object();
  for (const auto& [key, entry] : entries_) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // A double holds every float exactly, so the dump reads back to the same float.
          if constexpr (std::is_same_v<T, float>) out[key] = static_cast<double>(v);
          else out[key] = v;
        },
        entry.value);
  }
  return out;
}

std::string Prefs::Serialize() const {
  json entries = json::object();
  std::vector<std::pair<std::string, std::string>> keySigs;
  for (const auto& [key, entry] : entries_) {
    json value = entry.value.index() == 1 ? json(FloatText(std::get<1>(entry.value)))
                                          : std::visit([](const auto& v) { return json(v); }, entry.value);
    entries[key] = {
        {"kind", kKindNames[entry.value.index()]}, {"value", std::move(value)}, {"sig", entry.sig}};
    keySigs.emplace_back(key, entry.sig);
  }
  const json doc = {{"version", kFormatVersion}, {"entries", std::move(entries)}, {"sig", StoreSig(keySigs)}};
  return doc.dump(2) + "\n";
}

// ---- Saving ----

void Prefs::Save() {
  if (!persist_) {
    dirty_ = true;
    return;
  }
  const bool alteredNow = CheckDiskBeforeSave();
  if (!diskTrusted_) KeepRejectedCopy();
  const std::string bytes = Serialize();
  const fs::path store = StorePath(), tmp = TmpPath(store);
  std::string error = WriteDurably(tmp, bytes);
  if (error.empty()) {
    if (::rename(tmp.c_str(), store.c_str()) == 0) {
      lastSeen_ = Snapshot{0, bytes};
      diskTrusted_ = true;
      error = SyncDir(dir_);
    } else {
      error = "cannot replace " + store.string() + ": " + ErrorText(errno);
      ::unlink(tmp.c_str());
    }
  }
  dirty_ = !error.empty();
  if (!error.empty() && !saveFailing_) {
    Log(error + "; preferences are kept in memory and saved again on the next change");
  }
  if (error.empty() && saveFailing_) Log("saving works again in " + dir_.string());
  saveFailing_ = !error.empty();
  if (alteredNow) NotifyAltered();
}

// True when the file on disk changed since we last saw it in a way that fails its check.
// Memory stays as it is: its values are ours, and the next save writes them back.
bool Prefs::CheckDiskBeforeSave() {
  Snapshot now = ReadStore();
  if (now == lastSeen_) return false;
  lastSeen_ = std::move(now);
  if (lastSeen_.error == ENOENT) {
    diskTrusted_ = true;
    ReportAlteration("the store file was removed outside the game; it is written anew", {});
    return true;
  }
  if (lastSeen_.error != 0) {
    diskTrusted_ = false;
    ReportAlteration("the store file can't be read (" + ErrorText(lastSeen_.error) + ")", {});
    return true;
  }
  const Verdict verdict = Verify(lastSeen_.bytes);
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
  if (lastSeen_.error == ENOENT || lastSeen_.error == EISDIR) return;
  const fs::path rejected = RejectedPath(), tmp = TmpPath(rejected);
  ::unlink(tmp.c_str());
  if (::link(StorePath().c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), rejected.c_str()) != 0) {
    Log("cannot keep the rejected store as " + rejected.string() + ": " + ErrorText(errno));
    ::unlink(tmp.c_str());
  }
}

void Prefs::ReportAlteration(const std::string& what, const std::vector<std::string>& problems) {
  altered_ = true;
  Log(what + " [" + StorePath().string() + "]");
  for (size_t i = 0; i < problems.size() && i < kMaxLoggedProblems; ++i) Log("  " + problems[i]);
  if (problems.size() > kMaxLoggedProblems) {
    Log("  ... and " + std::to_string(problems.size() - kMaxLoggedProblems) + " more");
  }
}

// ---- Subscribers ----

Prefs::Subscription Prefs::Subscribe(std::function<void()> onAltered) const {
  auto callback = std::make_shared<std::function<void()>>(std::move(onAltered));
  const uint64_t id = listeners_->nextId++;
  listeners_->callbacks.emplace(id, callback);
  Subscription sub(listeners_, id);
  if (altered_ && *callback) (*callback)();
  return sub;
}

void Prefs::NotifyAltered() {
  // Callbacks may drop handles (their own too) or the Prefs itself: walk a copy of the ids and hold
  // the list and each callback alive while it runs.
  const std::shared_ptr<Listeners> listeners = listeners_;
  std::vector<uint64_t> ids;
  for (const auto& [id, cb] : listeners->callbacks) ids.push_back(id);
  for (uint64_t id : ids) {
    const auto it = listeners->callbacks.find(id);
    if (it == listeners->callbacks.end()) continue;
    const auto callback = it->second;
    if (*callback) (*callback)();
  }
}

}  // namespace sky
