// libFuzzer target: any bytes as a request (method, path, query, key, token, body on lines of
// their own). The decoder must never throw or crash, must refuse with a 4xx, and must pass on
// only values its classes allow.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "servers/cloud/request_decoder.h"

using namespace sky::cloud;

namespace {

const CloudConfig& Config() {
  // Built once and reused by every input. The checks at the end rely on its numbers: a minimum
  // score of 0, names of at most 20 characters and a limit of at most 20.
  static const CloudConfig config = [] {
    CloudConfig c = CloudConfig::Parse(nlohmann::json::parse(R"({"pageSize": 10, "maxLimit": 20, "classes": {
        "TAScore": {"Score": {"kind": "integer", "min": 0}, "Name": {"kind": "string", "maxLength": 20}}}})"));
    c.applicationKey = "k";
    return c;
  }();
  return config;
}

// Past the end of the input this gives an empty string, so a short input still makes a complete
// request.
std::string Line(std::istringstream& in) {
  std::string s;
  std::getline(in, s);
  return s;
}

// abort works in builds without assertions too, and libFuzzer reports it as a crash with the input
// that caused it.
void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  RawRequest raw;
  // The first byte also carries the flags for key and token: 25 gives GET (25 % 5 = 0) and has
  // bits 8 and 16 set, so both lines are read. A clear bit consumes no line.
  raw.method = kMethods[data[0] % 5];
  raw.path = Line(in);
  std::istringstream query(Line(in));
  for (std::string pair; std::getline(query, pair, '&');) {
    const auto eq = pair.find('=');
    // Only the first '=' splits: "a=b=c" gives "a" and "b=c", and a pair without one becomes a
    // name with an empty value.
    raw.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
  }
  if (data[0] & 8) raw.applicationKey = Line(in);
  if (data[0] & 16) raw.installationToken = Line(in);
  // The body keeps its line breaks and ends at the first zero byte or the end of the input.
  std::getline(in, raw.body, '\0');
  const auto decoded = DecodeRequest(raw, Config());
  if (const auto* e = std::get_if<ApiError>(&decoded)) {
    Check(e->status >= 400 && e->status < 500 && !e->error.empty());
    return 0;
  }
  const ApiRequest& req = std::get<ApiRequest>(decoded);
  for (const auto& [field, value] : req.fields) {
    if (field->kind == FieldKind::Integer) {
      Check(std::get<int64_t>(value) >= field->min);
    } else {
      size_t characters = 0;
      Check(IsCleanText(std::get<std::string>(value), characters) && characters <= field->maxLength);
    }
  }
  if (req.kind == ApiRequest::Kind::Query) Check(req.limit >= 1 && req.limit <= 20 && req.skip >= 0);
  return 0;
}
