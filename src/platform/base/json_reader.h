#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/vector2.h"

namespace sky {

// Reads one part of a scene file and names the broken field in its LoadError:
//   "scene 'Menu', object 'Title', text.size: expected a number".
class JsonReader {
 public:
  JsonReader(const nlohmann::json& part, std::string where);

  // Throws for keys of the part that are not in `known`.
  void OnlyKeys(std::initializer_list<const char*> known) const;
  void OnlyKeys(const std::vector<std::string>& known) const;
  bool Has(const char* key) const;

  float Float(const char* key, float fallback) const;
  int Int(const char* key, int fallback) const;
  bool Bool(const char* key, bool fallback) const;
  std::string String(const char* key, const std::string& fallback) const;
  Vector2 Vec2(const char* key, Vector2 fallback) const;
  Color Colour(const char* key, Color fallback) const;
  // One of `choices`; returns its index.
  int Choice(const char* key, std::initializer_list<const char*> choices, int fallback) const;
  // An array of strings (a single string is read as a list of one).
  std::vector<std::string> Strings(const char* key) const;

  [[noreturn]] void Fail(const char* key, const std::string& what) const;
  const std::string& Where() const { return where_; }
  const nlohmann::json& Part() const { return part_; }

 private:
  const nlohmann::json* Get(const char* key) const;
  const nlohmann::json& part_;
  std::string where_;
};

}  // namespace sky
