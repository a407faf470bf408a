/*
 * Reads fields by name from the object's JSON, testing the stored type first, because nlohmann's
 * get throws when a string is read as a number.
 */
#include "platform/cloud/cloud_object.h"

namespace sky {

int64_t CloudObject::Int(const std::string& field) const {
  const auto it = fields_.find(field);
  return it != fields_.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string CloudObject::String(const std::string& field) const {
  const auto it = fields_.find(field);
  return it != fields_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace sky
