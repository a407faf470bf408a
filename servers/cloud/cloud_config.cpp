/*
 * Reads the server's JSON configuration into a CloudConfig and refuses it at the first rule it
 * breaks. Load reads the file and calls Parse, which takes the general limits, the classes with
 * their fields, the verified scores and the replay limits. Classes must come before verified
 * scores, because each of those is looked up among the classes already read. Settings left out
 * keep the defaults that a new CloudConfig holds. Afterwards Class, Field and Verified search by
 * name and give null when nothing matches.
 */
#include "servers/cloud/cloud_config.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace sky::cloud {

namespace {

void CheckName(const std::string& name, const std::string& what) {
  // One letter and up to 62 more characters, so a name has at most 63.
  static const std::regex kIdentifier("[A-Za-z][A-Za-z0-9_]{0,62}");
  if (!std::regex_match(name, kIdentifier))
    throw std::runtime_error(what + " '" + name + "' is not a plain identifier");
}

FieldSpec ParseField(const std::string& cls, const std::string& name, const nlohmann::json& j) {
  CheckName(name, "field of " + cls);
  // A field of the same name would collide with one the store fills in.
  if (name == "objectId" || name == "createdAt" || name == "updatedAt")
    throw std::runtime_error(cls + "." + name + ": the store keeps that name itself");
  FieldSpec f;
  f.name = name;
  const std::string kind = j.value("kind", "");
  if (kind == "integer") {
    f.kind = FieldKind::Integer;
    f.min = j.value("min", int64_t{0});
  } else if (kind == "string") {
    f.kind = FieldKind::String;
    // The default of 0 stands for a missing maxLength, so leaving it out and writing 0 are both
    // refused.
    f.maxLength = j.value("maxLength", size_t{0});
    if (f.maxLength == 0) throw std::runtime_error(cls + "." + name + ": needs a maxLength");
  } else {
    throw std::runtime_error(cls + "." + name + ": kind must be integer or string");
  }
  return f;
}

}  // namespace

// The pointer leads into `fields` and holds only while that vector is neither changed nor
// destroyed.
const FieldSpec* ClassSpec::Field(const std::string& fieldName) const {
  for (const FieldSpec& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const ClassSpec* CloudConfig::Class(const std::string& className) const {
  for (const ClassSpec& c : classes)
    if (c.name == className) return &c;
  return nullptr;
}

CloudConfig CloudConfig::Parse(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("classes") || !j["classes"].is_object())
    throw std::runtime_error("expected an object with \"classes\"");
  CloudConfig c;
  c.pageSize = j.value("pageSize", c.pageSize);
  c.maxLimit = j.value("maxLimit", c.maxLimit);
  c.ratePerSecond = j.value("ratePerSecond", c.ratePerSecond);
  c.burst = j.value("burst", c.burst);
  if (c.pageSize < 1 || c.maxLimit < 1) throw std::runtime_error("pageSize and maxLimit must be >= 1");
  // nlohmann::json walks an object in key order, so classes and fields end up sorted by name, not
  // in the order of the file.
  for (const auto& [name, fields] : j["classes"].items()) {
    CheckName(name, "class");
    if (!fields.is_object()) throw std::runtime_error(name + ": expected an object of fields");
    ClassSpec cls{name, {}};
    for (const auto& [fieldName, spec] : fields.items()) cls.fields.push_back(ParseField(name, fieldName, spec));
    c.classes.push_back(std::move(cls));
  }
  c.verifyScores = j.value("verifyScores", c.verifyScores);
  // Kept in a named variable because items() only refers to the object it walks; a temporary could
  // be gone before the loop runs.
  const nlohmann::json verified = j.value("verified", nlohmann::json::object());
  for (const auto& [name, v] : verified.items()) {
    // The pointer stays good through the loop, as `classes` no longer grows.
    const ClassSpec* cls = c.Class(name);
    if (!cls || !v.is_object()) throw std::runtime_error("verified: " + name + " is no class");
    VerifiedScore score{name, v.value("field", ""), v.value("scene", "")};
    const FieldSpec* f = cls->Field(score.field);
    // A missing "field" arrives here as an empty name, which no field can have, so it is refused
    // as well.
    if (!f || f->kind != FieldKind::Integer) throw std::runtime_error("verified: " + name + " has no integer field '" + score.field + "'");
    if (score.scene.empty()) throw std::runtime_error("verified: " + name + " names no scene");
    c.verified.push_back(std::move(score));
  }
  const nlohmann::json r = j.value("replays", nlohmann::json::object());
  c.replays.maxBytes = r.value("maxBytes", c.replays.maxBytes);
  c.replays.seconds = r.value("seconds", c.replays.seconds);
  c.replays.workers = r.value("workers", c.replays.workers);
  c.replays.queue = r.value("queue", c.replays.queue);
  c.replays.perInstallation = r.value("perInstallation", c.replays.perInstallation);
  c.replays.maxFramesPerSecond = r.value("maxFramesPerSecond", c.replays.maxFramesPerSecond);
  c.replays.maxEventsPerFrame = r.value("maxEventsPerFrame", c.replays.maxEventsPerFrame);
  c.replays.ticketHours = r.value("ticketHours", c.replays.ticketHours);
  c.replays.ticketSlackSeconds = r.value("ticketSlackSeconds", c.replays.ticketSlackSeconds);
  // ticketSlackSeconds may be 0, unlike the other limits tested here.
  if (c.replays.maxBytes < 1 || !(c.replays.seconds > 0) || c.replays.workers < 1 || c.replays.perInstallation < 1 ||
      !(c.replays.maxFramesPerSecond > 0) || c.replays.maxEventsPerFrame < 1 || !(c.replays.ticketHours > 0) ||
      !(c.replays.ticketSlackSeconds >= 0))
    throw std::runtime_error("replays: every limit must be above 0");
  return c;
}

const VerifiedScore* CloudConfig::Verified(const std::string& className) const {
  // With verifyScores off no class counts as verified, though Parse has still checked the list.
  if (!verifyScores) return nullptr;
  for (const VerifiedScore& v : verified)
    if (v.className == className) return &v;
  return nullptr;
}

CloudConfig CloudConfig::Load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // The false turns off exceptions for bad syntax; the parser returns a discarded value instead,
  // tested next.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
  // Parse knows only the place inside the document, so the file's path is put in front of its
  // message.
  try {
    return Parse(j);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace sky::cloud
