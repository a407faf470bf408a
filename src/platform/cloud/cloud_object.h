#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace sky {

// An object of a named class in the data store: named fields (integers and strings) and, once
// it exists there, its identifier. A save with an identifier updates that object; without one
// it creates a new one.
class CloudObject {
 public:
  explicit CloudObject(std::string className) : className_(std::move(className)) {}

  void Set(const std::string& field, int64_t value) { fields_[field] = value; }
  void Set(const std::string& field, const std::string& value) { fields_[field] = value; }
  void SetObjectId(std::string id) { objectId_ = std::move(id); }

  const std::string& ClassName() const { return className_; }
  const std::string& ObjectId() const { return objectId_; }
  const nlohmann::json& Fields() const { return fields_; }
  // A field's value; 0 or "" when it is missing or of the other kind.
  int64_t Int(const std::string& field) const;
  std::string String(const std::string& field) const;

 private:
  std::string className_;
  std::string objectId_;
  nlohmann::json fields_ = nlohmann::json::object();
};

}  // namespace sky
