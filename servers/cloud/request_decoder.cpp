/*
 * Turns a raw request into an ApiRequest, or into the ApiError to answer with. DecodeRequest lets
 * Route choose the kind, class and object id from method and path, then applies the checks that
 * kind needs: the monitoring routes need no key, nor do the public boards; registration needs the
 * key, and the rest need key and token. Body and query parameters are decoded after those checks,
 * by a helper picked by kind. The Decode helpers return an empty optional on success and write
 * through a reference, so the first error ends the work and a half-filled request is dropped.
 */
#include "servers/cloud/request_decoder.h"

#include "platform/base/utf8_text.h"

#include <algorithm>
#include <charconv>

#include "platform/base/player_name.h"

namespace sky::cloud {

namespace {

using Decoded = std::variant<ApiRequest, ApiError>;

ApiError Fail(int status, int code, std::string message) { return {status, code, std::move(message)}; }

// Empty segments are dropped, so doubled and trailing slashes change nothing: "/a//b/" gives "a"
// and "b".
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < path.size()) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = path.find('/', at);
    parts.push_back(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    // Stops on the slash itself; the next pass steps over it.
    at = end;
  }
  return parts;
}

// Object identifiers are made by the store of letters and digits; anything else names none.
bool PlausibleId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Compares without stopping at the first difference, so the time says nothing of the key.
bool SameSecret(const std::string& given, const std::string& expected) {
  // An unset key matches nothing; without this line an empty given key would equal it.
  if (expected.empty()) return false;
  // A length difference has to count by itself: "abc" and "abcd" agree on all three bytes the loop
  // compares.
  unsigned char diff = given.size() != expected.size() ? 1 : 0;
  const size_t n = std::min(given.size(), expected.size());
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

// Writes the value to out and returns nothing when it fits the field; on an error out keeps what
// it had.
std::optional<ApiError> CheckField(const FieldSpec& f, const nlohmann::json& v, FieldValue& out) {
  const std::string where = "field '" + f.name + "'";
  if (f.kind == FieldKind::Integer) {
    if (!v.is_number_integer()) return Fail(400, codes::kInvalidValue, where + " must be an integer");
    // The JSON library holds non-negative integers as unsigned. Read as int64_t,
    // 9223372036854775808 would turn negative, so the range is checked before the conversion.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return Fail(400, codes::kInvalidValue, where + " is out of range");
    const int64_t n = v.get<int64_t>();
    if (n < f.min) return Fail(400, codes::kInvalidValue, where + " must be >= " + std::to_string(f.min));
    out = n;
    return std::nullopt;
  }
  if (!v.is_string()) return Fail(400, codes::kInvalidValue, where + " must be a string");
  const std::string& s = v.get_ref<const std::string&>();
  // The limit counts code points, not bytes: "é" takes two bytes but counts as one. IsCleanText
  // sets this count, so it has to run before the length check.
  size_t characters = 0;
  if (!IsCleanText(s, characters))
    return Fail(400, codes::kInvalidValue, where + " must be UTF-8 text without control characters");
  if (characters > f.maxLength)
    return Fail(400, codes::kInvalidValue, where + " holds at most " + std::to_string(f.maxLength) + " characters");
  // The game applies the same rule before it saves a name.
  if (!PlayerName::Follows(s, f.maxLength))
    return Fail(400, codes::kInvalidValue, where + " must be printable, without spaces at its ends, and not blank");
  out = s;
  return std::nullopt;
}

// An empty body is malformed JSON, while "{}" passes with no fields. A name repeated in the object
// arrives here once, with its last value.
std::optional<ApiError> DecodeFields(const RawRequest& raw, const ClassSpec& cls, FieldValues& out) {
  if (raw.body.size() > kMaxBodyBytes) return Fail(413, codes::kBodyTooLarge, "the body is over 16 KiB");
  // With exceptions switched off, bad JSON comes back as a discarded value, which keeps the
  // promise that DecodeRequest never throws on it.
  const nlohmann::json j = nlohmann::json::parse(raw.body, nullptr, false);
  if (j.is_discarded()) return Fail(400, codes::kMalformedJson, "the body is not valid JSON");
  if (!j.is_object()) return Fail(400, codes::kMalformedJson, "the body must be a JSON object");
  for (const auto& [name, value] : j.items()) {
    const FieldSpec* f = cls.Field(name);
    if (!f) return Fail(400, codes::kUnknownField, "class " + cls.name + " has no field '" + name + "'");
    FieldValue v;
    if (auto error = CheckField(*f, value, v)) return error;
    out.emplace_back(f, std::move(v));
  }
  return std::nullopt;
}

// An empty result has two meanings: the parameter is absent, or it is bad and error is set.
// Callers must look at error before they trust a default.
std::optional<int> WholeParam(const RawRequest& raw, const char* name, int lo, int hi, std::optional<ApiError>& error) {
  const auto it = raw.params.find(name);
  if (it == raw.params.end()) return std::nullopt;
  const std::string& text = it->second;
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that is no digit, so the end is compared too: "10x" is
  // refused. Empty text and numbers too big for an int are reported in ec.
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
    error = Fail(400, codes::kBadParameter,
                 std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return std::nullopt;
  }
  return v;
}

// Serves two parameters with different spelling: "order" needs the minus sign, as in "-Score",
// while "by" takes the bare name "Score".
std::optional<ApiError> DecodeOrder(const RawRequest& raw, const ClassSpec& cls, const char* param,
                                    ApiRequest& out) {
  const auto it = raw.params.find(param);
  if (it == raw.params.end()) return Fail(400, codes::kBadParameter, std::string(param) + " is required");
  std::string name = it->second;
  if (param == std::string("order")) {
    if (name.empty() || name[0] != '-')
      return Fail(400, codes::kBadParameter, "order must name a field with '-' (descending)");
    name.erase(0, 1);
  }
  const FieldSpec* f = cls.Field(name);
  if (!f) return Fail(400, codes::kUnknownField, "class " + cls.name + " has no field '" + name + "'");
  // ApiRequest::order promises an integer field; the store keeps counts and rank indexes for that
  // kind alone.
  if (f->kind != FieldKind::Integer)
    return Fail(400, codes::kBadParameter, "only integer fields give an order");
  out.order = f;
  return std::nullopt;
}

// The game's clock as it asks for a ticket: plain numbers in the ranges a clock can hold.
std::optional<ApiError> DecodeClock(const RawRequest& raw, ApiRequest& out) {
  if (raw.body.size() > kMaxBodyBytes) return Fail(413, codes::kBodyTooLarge, "the body is over 16 KiB");
  const nlohmann::json j = nlohmann::json::parse(raw.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Fail(400, codes::kMalformedJson, "the body must be a JSON object");
  // A missing name leaves the default from ApiRequest::Clock in place, so "{}" is a valid clock.
  // Names not asked for here are ignored, unlike in DecodeFields.
  auto whole = [&](const char* name, int64_t lo, int64_t hi, int64_t& v) -> std::optional<ApiError> {
    // Must come before the lookup: on a const object, operator[] with a missing key is undefined
    // behaviour.
    if (!j.contains(name)) return std::nullopt;
    const nlohmann::json& x = j[name];
    // The unsigned comparison comes first, because a value above INT64_MAX would wrap to a
    // negative one in the signed comparisons.
    if (!x.is_number_integer() || (x.is_number_unsigned() && x.get<uint64_t>() > static_cast<uint64_t>(hi)) ||
        x.get<int64_t>() < lo || x.get<int64_t>() > hi)
      return Fail(400, codes::kInvalidValue, std::string(name) + " must be a whole number from " + std::to_string(lo) +
                                                 " to " + std::to_string(hi));
    v = x.get<int64_t>();
    return std::nullopt;
  };
  if (auto e = whole("frame", 0, int64_t{1} << 50, out.clock.frame)) return e;
  if (auto e = whole("nextObjectId", 1, int64_t{1} << 30, out.clock.nextObjectId)) return e;
  if (auto e = whole("bestScore", 0, INT32_MAX, out.clock.bestScore)) return e;
  if (j.contains("time")) {
    const nlohmann::json& t = j["time"];
    // Whole and fractional numbers both pass. The negated comparison also turns away a NaN, which
    // a plain "< 0" would let through.
    if (!t.is_number() || !(t.get<double>() >= 0.0) || t.get<double>() > 1e9)
      return Fail(400, codes::kInvalidValue, "time must be a number of seconds from 0 to 1e9");
    out.clock.time = t.get<double>();
  }
  return std::nullopt;
}

// A run's record may be named as it is made: its string fields as query parameters.
std::optional<ApiError> DecodeParamFields(const RawRequest& raw, const ClassSpec& cls, FieldValues& out) {
  // Every query parameter has to name a string field of the class, so one unrelated parameter
  // refuses the request.
  for (const auto& [name, value] : raw.params) {
    const FieldSpec* f = cls.Field(name);
    if (!f || f->kind != FieldKind::String)
      return Fail(400, codes::kUnknownField, "class " + cls.name + " has no string field '" + name + "'");
    FieldValue v;
    // Wrapped as a JSON string so that CheckField applies the same length and text rules as to a
    // field from a body.
    if (auto error = CheckField(*f, nlohmann::json(value), v)) return error;
    out.emplace_back(f, std::move(v));
  }
  return std::nullopt;
}

std::optional<ApiError> DecodeQuery(const RawRequest& raw, const CloudConfig& config, ApiRequest& out) {
  if (auto error = DecodeOrder(raw, *out.cls, "order", out)) return error;
  std::optional<ApiError> error;
  // value_or gives the page size for a bad limit as well as for a missing one; the check of error
  // below tells them apart.
  out.limit = WholeParam(raw, "limit", 1, config.maxLimit, error).value_or(config.pageSize);
  if (error) return error;
  out.skip = WholeParam(raw, "skip", 0, 100000000, error).value_or(0);
  return error;
}

// The board's order (the class's verified field, else its first integer field), a page of at
// most 100 and, with `around`, the record whose neighbourhood it shows.
std::optional<ApiError> DecodePublic(const RawRequest& raw, const ClassSpec& cls, ApiRequest& out) {
  // The first integer field is taken, then one named "Score" replaces it wherever it stands. With
  // the integer fields Level, Score, Wave the order goes from Level to Score, and Wave changes
  // nothing. This relies on out.order being null on entry, and the pointer is into cls.fields, so
  // the class must outlive the request.
  for (const FieldSpec& f : cls.fields)
    if (f.kind == FieldKind::Integer && (!out.order || f.name == "Score")) out.order = &f;
  if (!out.order) return Fail(404, codes::kUnknownClass, "class " + cls.name + " is no board");
  std::optional<ApiError> error;
  out.limit = WholeParam(raw, "limit", 1, kPublicRows, error).value_or(kPublicRows);
  if (error) return error;
  if (const auto it = raw.params.find("around"); it != raw.params.end()) {
    // Tests the identifier's shape; whether such a record exists is not known here.
    if (!PlausibleId(it->second)) return Fail(404, codes::kObjectNotFound, "no such object");
    out.around = it->second;
  }
  return std::nullopt;
}

// Sets cls to null for an unknown class instead of failing, so that DecodeRequest can check the
// key first.
Decoded Route(const RawRequest& raw, const CloudConfig& config, ApiRequest& req) {
  const std::vector<std::string> s = Segments(raw.path);
  const std::string& m = raw.method;
  auto allow = [&](const char* method) { return m == method; };
  auto wrongMethod = [] { return Fail(405, codes::kMethodNotAllowed, "that method is not served here"); };
  // What operators and their monitors ask: alive, ready to serve, the figures.
  const std::string only = s.size() == 1 ? "/" + s[0] : "";
  if (only == cloud_api::kHealthPath || only == cloud_api::kReadyPath || only == cloud_api::kMetricsPath) {
    if (!allow("GET")) return wrongMethod();
    req.kind = only == cloud_api::kHealthPath  ? ApiRequest::Kind::Health
               : only == cloud_api::kReadyPath ? ApiRequest::Kind::Ready
                                               : ApiRequest::Kind::Metrics;
    return req;
  }
  // The public boards: read-only, for anyone (a browser sends no key).
  const bool page = s.size() == 2 && s[0] == cloud_api::kBoards;
  // Has to stand before the version check below, since the page form does not begin with the
  // version.
  if (page || (s.size() == 3 && s[0] == cloud_api::kApiVersion && s[1] == cloud_api::kBoards)) {
    if (!allow("GET")) return wrongMethod();
    req.kind = page ? ApiRequest::Kind::PublicPage : ApiRequest::Kind::PublicBoard;
    req.cls = config.Class(s.back());
    return req;
  }
  if (s.size() < 2 || s[0] != cloud_api::kApiVersion) return Fail(404, codes::kNoRoute, "no such route");
  if (s.size() == 2 && s[1] == cloud_api::kInstallations) {
    if (!allow("POST")) return wrongMethod();
    req.kind = ApiRequest::Kind::Register;
    return req;
  }
  // From here on there are three to five segments, so s[2] exists, and s[4] does in the branches
  // after the four-segment ones.
  if (s[1] != cloud_api::kClasses || s.size() < 3 || s.size() > 5) return Fail(404, codes::kNoRoute, "no such route");
  if (s.size() == 3) {
    if (allow("POST")) req.kind = ApiRequest::Kind::Create;
    else if (allow("GET")) req.kind = ApiRequest::Kind::Query;
    else return wrongMethod();
  } else if (s.size() == 4 && (s[3] == cloud_api::kTickets || s[3] == cloud_api::kRuns) && allow("POST")) {
    // A record's identifier is never one of these words: the store makes ten characters.
    req.kind = s[3] == cloud_api::kTickets ? ApiRequest::Kind::Ticket : ApiRequest::Kind::Run;
    req.cls = config.Class(s[2]);
    return req;
  } else if (s.size() == 4) {
    if (!allow("PUT")) return wrongMethod();
    req.kind = ApiRequest::Kind::Update;
  } else if (s[4] == cloud_api::kRank) {
    if (!allow("GET")) return wrongMethod();
    req.kind = ApiRequest::Kind::Rank;
  } else if (s[4] == cloud_api::kReplay) {
    if (allow("PUT")) req.kind = ApiRequest::Kind::PostReplay;
    else if (allow("GET")) req.kind = ApiRequest::Kind::ReplayStatus;
    else return wrongMethod();
  } else {
    return Fail(404, codes::kNoRoute, "no such route");
  }
  req.cls = config.Class(s[2]);
  // Without a fourth segment objectId stays empty, which DecodeRequest reads as no identifier to
  // check.
  if (s.size() >= 4) req.objectId = s[3];
  return req;
}

}  // namespace

// Counts code points. Empty text passes with a count of 0; on failure the count covers just the
// characters before the bad one.
bool IsCleanText(const std::string& text, size_t& characters) {
  characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    char32_t cp = 0;
    const size_t length = Utf8Text::Next(text, at, cp);
    if (length == 0) return false;
    // Refuses the C0 controls (tab and newline among them), DEL with the C1 controls, and the
    // Unicode line and paragraph separators. U+00A0 is the first one allowed after the C1 range.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) return false;
    at += length;
  }
  return true;
}

std::variant<ApiRequest, ApiError> DecodeRequest(const RawRequest& raw, const CloudConfig& config) {
  ApiRequest req;
  Decoded routed = Route(raw, config, req);
  if (std::holds_alternative<ApiError>(routed)) return routed;
  req = std::get<ApiRequest>(std::move(routed));
  if (req.kind == ApiRequest::Kind::Health || req.kind == ApiRequest::Kind::Ready ||
      req.kind == ApiRequest::Kind::Metrics)
    return req;
  if (req.kind == ApiRequest::Kind::PublicBoard || req.kind == ApiRequest::Kind::PublicPage) {
    if (!req.cls) return Fail(404, codes::kUnknownClass, "no such class");
    if (auto error = DecodePublic(raw, *req.cls, req)) return *error;
    return req;
  }
  // Comes before the class check, so a caller without the key gets 401 whether or not the class
  // exists.
  if (!raw.applicationKey || !SameSecret(*raw.applicationKey, config.applicationKey))
    return Fail(401, codes::kBadApplicationKey, "missing or wrong application key");
  if (req.kind == ApiRequest::Kind::Register) return req;
  if (!raw.installationToken || raw.installationToken->empty())
    return Fail(401, codes::kBadInstallationToken, "missing installation token");
  // Presence is all that was checked; the token is still to be looked up.
  req.token = *raw.installationToken;
  if (!req.cls) return Fail(404, codes::kUnknownClass, "no such class");
  if (!req.objectId.empty() && !PlausibleId(req.objectId))
    return Fail(404, codes::kObjectNotFound, "no such object");
  std::optional<ApiError> error;
  switch (req.kind) {
    case ApiRequest::Kind::Create:
    case ApiRequest::Kind::Update: error = DecodeFields(raw, *req.cls, req.fields); break;
    case ApiRequest::Kind::Query: error = DecodeQuery(raw, config, req); break;
    case ApiRequest::Kind::Rank: error = DecodeOrder(raw, *req.cls, "by", req); break;
    case ApiRequest::Kind::Ticket: error = DecodeClock(raw, req); break;
    // The parameters are checked first, then the body goes through the same size check as
    // PostReplay. The break on error keeps a later fault from replacing the first.
    case ApiRequest::Kind::Run:
      error = DecodeParamFields(raw, *req.cls, req.fields);
      if (error) break;
      [[fallthrough]];
    case ApiRequest::Kind::PostReplay:
      // Replays have their own configured limit; kMaxBodyBytes applies to the JSON bodies.
      if (raw.body.size() > config.replays.maxBytes)
        error = Fail(413, codes::kBodyTooLarge, "the replay is over " + std::to_string(config.replays.maxBytes) + " bytes");
      else req.body = raw.body;
      break;
    // ReplayStatus ends here: its class and object id are all it carries besides the token.
    default: break;
  }
  if (error) return *error;
  return req;
}

}  // namespace sky::cloud
