#pragma once
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sky::cloud {

// A configuration file read with `parse`; every fault throws std::runtime_error naming the file.
template <class Parse>
auto LoadJsonFile(const std::filesystem::path& file, Parse parse) -> decltype(parse(nlohmann::json())) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
  try {
    return parse(j);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace sky::cloud
