#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky::cloud {

enum class FieldKind { Integer, String };

// One typed field of a class. Integers have a lowest value; strings a length in characters
// (valid UTF-8, no control characters).
struct FieldSpec {
  std::string name;
  FieldKind kind = FieldKind::Integer;
  int64_t min = 0;
  size_t maxLength = 0;
};

struct ClassSpec {
  std::string name;
  std::vector<FieldSpec> fields;  // sorted by name

  const FieldSpec* Field(const std::string& fieldName) const;
};

// A class whose integer field is a score of a run that the server plays again before it ranks
// it: a record's field then holds its last verified score.
struct VerifiedScore {
  std::string className;
  std::string field;
  std::string scene;  // the scene whose runs may post it
};

// How much replay verification may take: the largest replay, the time one may play, the
// workers that play them and the replays that may wait for one.
// The runs waiting are kept in the database; `queue` bounds them all, `perInstallation` one
// installation's share. A replay costs what its frames cost, so a run may not have more frames a
// second or events a frame than a real one has, nor have lasted longer than its ticket has
// existed (`ticketHours` bounds that too).
struct ReplayLimits {
  size_t maxBytes = 1u << 20;
  double seconds = 10.0;
  int workers = 2;
  size_t queue = 64;
  size_t perInstallation = 2;
  double maxFramesPerSecond = 250.0;
  size_t maxEventsPerFrame = 12;
  double ticketHours = 24.0;
  double ticketSlackSeconds = 5.0;  // a run may last this much longer (clocks, the request's way)
};

// What the server serves: its classes with their fields, paging, and the request rate it
// allows one installation or one address. Names of classes and fields are plain identifiers,
// checked at load, because the store makes tables and columns of them.
struct CloudConfig {
  std::vector<ClassSpec> classes;
  int pageSize = 1000;  // results of a query without a limit
  int maxLimit = 1000;  // the largest limit a query may ask for
  double ratePerSecond = 20.0;  // per installation and per address; 0 turns the limit off
  double burst = 60.0;
  std::string applicationKey;
  std::vector<VerifiedScore> verified;
  bool verifyScores = true;  // off: posted scores rank at once, as they come
  ReplayLimits replays;

  const ClassSpec* Class(const std::string& className) const;
  // The verified score of a class, while verification is on.
  const VerifiedScore* Verified(const std::string& className) const;

  // Throws std::runtime_error naming what is wrong.
  static CloudConfig Parse(const nlohmann::json& j);
  static CloudConfig Load(const std::filesystem::path& file);
};

}  // namespace sky::cloud
