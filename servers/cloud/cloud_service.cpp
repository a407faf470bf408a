#include "cloud_service.h"

#include <ctime>

#include "secrets.h"

namespace sky::cloud {

namespace {

constexpr size_t kIdLength = 10;

Reply Error(const ApiError& e) { return {e.status, e.Body()}; }

nlohmann::json FieldJson(const FieldValue& v) {
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  return std::get<std::string>(v);
}

}  // namespace

CloudService::CloudService(CloudConfig config, std::unique_ptr<SqlStore> store)
    : config_(std::move(config)), store_(std::move(store)), limiter_(config_.ratePerSecond, config_.burst) {}

std::string CloudService::TimeText(int64_t micros) {
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros / 1000 % 1000));
  return text;
}

std::string CloudService::TakeFailure() {
  std::lock_guard<std::mutex> lock(failureMutex_);
  return std::exchange(failure_, {});
}

Reply CloudService::Handle(const RawRequest& raw, const std::string& caller) {
  static const ApiError kTooMany{429, codes::kTooManyRequests, "too many requests; try again later"};
  // The health check is never limited, so a monitor can tell a busy server from a dead one.
  const bool health = raw.path == "/healthz";
  if (!health && !limiter_.Allow("address " + caller)) return Error(kTooMany);
  if (AdsEndpoint::Routes(raw.path)) return std::make_from_tuple<Reply>(ads_.Serve(raw, config_.applicationKey));
  auto decoded = DecodeRequest(raw, config_);
  if (auto* e = std::get_if<ApiError>(&decoded)) return Error(*e);
  const ApiRequest& req = std::get<ApiRequest>(decoded);
  try {
    return Serve(req);
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    failure_ = e.what();
    return Error({500, codes::kInternal, "the store failed; try again later"});
  }
}

Reply CloudService::Serve(const ApiRequest& req) {
  using Kind = ApiRequest::Kind;
  if (req.kind == Kind::Health) return {200, {{"status", "ok"}}};
  if (req.kind == Kind::Register) return Register();
  const std::string hash = TokenHash(req.token);
  if (!limiter_.Allow("installation " + hash))
    return Error({429, codes::kTooManyRequests, "too many requests; try again later"});
  const std::optional<int64_t> owner = store_->FindInstallation(hash);
  if (!owner) return Error({401, codes::kBadInstallationToken, "unknown installation token"});
  switch (req.kind) {
    case Kind::Create: return Create(req, *owner);
    case Kind::Update: return Update(req, *owner);
    case Kind::Query: return Query(req);
    case Kind::Rank: return Rank(req);
    default: return Error({404, codes::kNoRoute, "no such route"});
  }
}

Reply CloudService::Register() {
  const std::string id = RandomId(kIdLength);
  const std::string token = NewToken();
  store_->AddInstallation(id, TokenHash(token));
  return {201, {{"installationId", id}, {"token", token}}};
}

Reply CloudService::Create(const ApiRequest& req, int64_t owner) {
  const StoredObject o = store_->Create(*req.cls, owner, RandomId(kIdLength), req.fields);
  return {201, {{"objectId", o.objectId}, {"createdAt", TimeText(o.createdAt)}}};
}

Reply CloudService::Update(const ApiRequest& req, int64_t owner) {
  int64_t updatedAt = 0;
  switch (store_->Update(*req.cls, req.objectId, owner, req.fields, updatedAt)) {
    case SqlStore::UpdateOutcome::Updated: return {200, {{"updatedAt", TimeText(updatedAt)}}};
    case SqlStore::UpdateOutcome::NotFound: return Error({404, codes::kObjectNotFound, "no such object"});
    case SqlStore::UpdateOutcome::NotOwner:
      return Error({403, codes::kNotOwner, "only the installation that created the object may change it"});
  }
  return Error({500, codes::kInternal, "unexpected update outcome"});
}

Reply CloudService::Query(const ApiRequest& req) {
  nlohmann::json results = nlohmann::json::array();
  for (const StoredObject& o : store_->Query(*req.cls, *req.order, req.limit, req.skip)) {
    nlohmann::json j = {{"objectId", o.objectId}};
    for (const auto& [spec, value] : o.fields) j[spec->name] = FieldJson(value);
    j["createdAt"] = TimeText(o.createdAt);
    j["updatedAt"] = TimeText(o.updatedAt);
    results.push_back(std::move(j));
  }
  return {200, {{"results", std::move(results)}}};
}

Reply CloudService::Rank(const ApiRequest& req) {
  const std::optional<int64_t> rank = store_->Rank(*req.cls, req.objectId, *req.order);
  if (!rank) return Error({404, codes::kObjectNotFound, "no such object"});
  return {200, {{"rank", *rank}}};
}

}  // namespace sky::cloud
