#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/guard/protected.h"

namespace sky {

// The values a game keeps across scene loads for the life of a run (its class-wide values),
// one set per engine, so that the devices of one process, a replay and the server's verifier
// never share them. Each is a protected whole number (a flag is 0 or 1) under the name the
// game reads it by. The engine makes the ones its registry names when it starts, before any
// scene; a replay takes the set whole and puts it back before it plays.
class SharedValues {
 public:
  using Snapshot = std::map<std::string, int32_t>;

  // Makes `name` with `initial`; a name already made keeps its value.
  void Add(const std::string& name, int32_t initial);
  // The value of that name; a name never added is a program error (std::logic_error).
  ProtectedInt& At(std::string_view name);
  int32_t Get(std::string_view name) const;

  Snapshot Take() const;
  // Sets every value the snapshot names; a name this run does not have reads nothing.
  void Restore(const Snapshot& values);

 private:
  std::map<std::string, ProtectedInt, std::less<>> values_;
};

}  // namespace sky
