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

  const ClassSpec* Class(const std::string& className) const;

  // Throws std::runtime_error naming what is wrong.
  static CloudConfig Parse(const nlohmann::json& j);
  static CloudConfig Load(const std::filesystem::path& file);
  // servers/cloud/classes.json in the project.
  static std::filesystem::path DefaultFile(const std::filesystem::path& projectDir);
};

}  // namespace sky::cloud
