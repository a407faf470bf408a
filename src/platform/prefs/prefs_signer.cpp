/*
 * Turns a map of preference entries into signed JSON text and checks such text when it is read
 * back. Serialize writes the signature an entry already carries, so EntrySig must have filled it,
 * then signs the list of keys and signatures. Verify checks the entries one by one and the list
 * last, and returns what passed beside the problems found. Both directions use the key from
 * SetKey, so text signed under another key does not verify.
 */
#include "platform/prefs/prefs_signer.h"

#include <sodium.h>

#include "platform/prefs/sha256.h"

namespace sky {

using nlohmann::json;

namespace {

// Verify refuses a file with another number whole, so raising this drops the values in existing
// files.
constexpr int kFormatVersion = 1;
constexpr size_t kSigHexSize = Sha256::kDigestSize * 2;

// Length-prefixed, so that no two different field lists sign the same message.
void AppendField(std::string& msg, const std::string& field) {
  // The fields "ab", "c" become 2:ab1:c and "a", "bc" become 1:a2:bc; joined bare, both would read
  // abc.
  msg += std::to_string(field.size());
  msg += ':';
  msg += field;
}

// Compares without an early exit, so that timing tells nothing about a signature.
bool SigEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Quoted and escaped, so that a key from a hand-edited file can't forge log lines.
std::string Quoted(const std::string& s) {
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

bool PrefsSigner::NewKey(Key& key) {
  // sodium_init fails only when the system has no random source to offer.
  if (sodium_init() < 0) return false;
  randombytes_buf(key.data(), key.size());
  return true;
}

// The kind is signed because int 1 and string "1" share one canonical text, and the key so that a
// signed value can't be moved to another key.
std::string PrefsSigner::EntrySig(const std::string& key, const PrefsValue& v) const {
  std::string msg = "skyhop-prefs-entry-v1\n";
  AppendField(msg, PrefsValueText::KindName(v));
  AppendField(msg, key);
  AppendField(msg, PrefsValueText::Canonical(v));
  return DigestHex(HmacSha256(key_, msg));
}

// Signs which entries the file holds, so that a removed entry or one brought back from an older
// file is noticed too.
std::string PrefsSigner::StoreSig(const std::vector<std::pair<std::string, std::string>>& keySigs) const {
  std::string msg = "skyhop-prefs-store-v1\n";
  for (const auto& [key, sig] : keySigs) {
    AppendField(msg, key);
    AppendField(msg, sig);
  }
  return DigestHex(HmacSha256(key_, msg));
}

std::string PrefsSigner::Serialize(const std::map<std::string, PrefsEntry>& entries) const {
  json out = json::object();
  std::vector<std::pair<std::string, std::string>> keySigs;
  for (const auto& [key, entry] : entries) {
    out[key] = {{"kind", PrefsValueText::KindName(entry.value)},
                {"value", PrefsValueText::ToFile(entry.value)},
                {"sig", entry.sig}};
    keySigs.emplace_back(key, entry.sig);
  }
  const json doc = {{"version", kFormatVersion}, {"entries", std::move(out)}, {"sig", StoreSig(keySigs)}};
  // dump throws on text that is not valid UTF-8, so keys and strings must be checked before they
  // get here.
  return doc.dump(2) + "\n";
}

// The signature is computed again from the parsed value, not the file's text: a float rewritten
// from "0.1" to "0.10" still passes.
std::optional<PrefsEntry> PrefsSigner::VerifyEntry(const std::string& key, const json& e) const {
  if (!e.is_object()) return std::nullopt;
  const auto kind = e.find("kind"), value = e.find("value"), sig = e.find("sig");
  if (kind == e.end() || value == e.end() || sig == e.end()) return std::nullopt;
  // get_ref throws on another JSON type, so the type tests come first.
  if (!kind->is_string() || !sig->is_string() || sig->get_ref<const std::string&>().size() != kSigHexSize) {
    return std::nullopt;
  }
  std::optional<PrefsValue> v = PrefsValueText::FromFile(kind->get_ref<const std::string&>(), *value);
  if (!v) return std::nullopt;
  const auto& sigText = sig->get_ref<const std::string&>();
  if (!SigEquals(EntrySig(key, *v), sigText)) return std::nullopt;
  return PrefsEntry{std::move(*v), sigText};
}

PrefsSigner::Verdict PrefsSigner::Verify(const std::string& bytes) const {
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
    // Failed entries join the list too, with the signature the file gives. If only a value is
    // edited, its entry fails but the list still verifies, so one problem is reported, not two.
    keySigs.emplace_back(key, sig != e.end() && sig->is_string() ? sig->get<std::string>() : "");
    if (auto entry = VerifyEntry(key, e)) {
      verdict.trusted.emplace(key, std::move(*entry));
    } else {
      verdict.problems.push_back("entry " + Quoted(key) + " fails its check");
    }
  }
  const auto sig = doc.find("sig");
  // A failure here adds a problem but leaves the entries that verified in trusted.
  if (sig == doc.end() || !sig->is_string() || !SigEquals(StoreSig(keySigs), sig->get<std::string>())) {
    verdict.problems.push_back("the list of entries fails its check (an entry was added or removed)");
  }
  return verdict;
}

}  // namespace sky
