#include "cloud_service.h"

#include <ctime>

#include "secrets.h"

namespace sky::cloud {

namespace {

constexpr size_t kIdLength = 10;

Reply Error(const ApiError& e) { return {e.status, e.Body()}; }

// A JSON string; bytes that are not UTF-8 (a row written by hand) become U+FFFD.
std::string JsonString(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
  const std::optional<int64_t> owner = Installation(hash);
  if (!owner) return Error({401, codes::kBadInstallationToken, "unknown installation token"});
  switch (req.kind) {
    case Kind::Create: return Create(req, *owner);
    case Kind::Update: return Update(req, *owner);
    case Kind::Query: return Query(req);
    case Kind::Rank: return Rank(req);
    default: return Error({404, codes::kNoRoute, "no such route"});
  }
}

std::optional<int64_t> CloudService::Installation(const std::string& tokenHash) {
  constexpr size_t kRemembered = 100000;
  {
    std::lock_guard<std::mutex> lock(installationsMutex_);
    if (auto it = installations_.find(tokenHash); it != installations_.end()) return it->second;
  }
  const std::optional<int64_t> found = store_->FindInstallation(tokenHash);
  if (!found) return found;
  std::lock_guard<std::mutex> lock(installationsMutex_);
  if (installations_.size() >= kRemembered) installations_.clear();
  installations_.emplace(tokenHash, *found);
  return found;
}

Reply CloudService::Register() {
  const std::string id = NewObjectId();
  const std::string token = NewToken();
  store_->AddInstallation(id, TokenHash(token));
  return {201, {{"installationId", id}, {"token", token}}};
}

Reply CloudService::Create(const ApiRequest& req, int64_t owner) {
  const StoredObject o = store_->Create(*req.cls, owner, NewObjectId(), req.fields);
  pages_.Changed(req.cls->name);
  return {201, {{"objectId", o.objectId}, {"createdAt", TimeText(o.createdAt)}}};
}

Reply CloudService::Update(const ApiRequest& req, int64_t owner) {
  int64_t updatedAt = 0;
  switch (store_->Update(*req.cls, req.objectId, owner, req.fields, updatedAt)) {
    case SqlStore::UpdateOutcome::Updated:
      pages_.Changed(req.cls->name);
      return {200, {{"updatedAt", TimeText(updatedAt)}}};
    case SqlStore::UpdateOutcome::NotFound: return Error({404, codes::kObjectNotFound, "no such object"});
    case SqlStore::UpdateOutcome::NotOwner:
      return Error({403, codes::kNotOwner, "only the installation that created the object may change it"});
  }
  return Error({500, codes::kInternal, "unexpected update outcome"});
}

// Written out directly: a page of a thousand objects is the most common answer, and building
// it as a JSON tree first would cost more than reading it from the database.
// Every menu asks for the same first page, so pages are served from memory while current.
Reply CloudService::Query(const ApiRequest& req) {
  PageCache::Ticket ticket;
  const std::string key = req.order->name + " " + std::to_string(req.limit) + " " + std::to_string(req.skip);
  if (std::optional<std::string> page = pages_.Find(req.cls->name, key, ticket)) return {200, nullptr, std::move(*page)};
  std::string out = "{\"results\":[";
  bool first = true;
  for (const StoredObject& o : store_->Query(*req.cls, *req.order, req.limit, req.skip)) {
    out += first ? "{\"objectId\":" : ",{\"objectId\":";
    first = false;
    out += JsonString(o.objectId);
    for (const auto& [spec, value] : o.fields) {
      out += "," + JsonString(spec->name) + ":";
      if (const auto* n = std::get_if<int64_t>(&value)) out += std::to_string(*n);
      else out += JsonString(std::get<std::string>(value));
    }
    out += ",\"createdAt\":\"" + TimeText(o.createdAt) + "\",\"updatedAt\":\"" + TimeText(o.updatedAt) + "\"}";
  }
  out += "]}";
  pages_.Store(ticket, out);
  return {200, nullptr, std::move(out)};
}

Reply CloudService::Rank(const ApiRequest& req) {
  const std::optional<int64_t> rank = store_->Rank(*req.cls, req.objectId, *req.order);
  if (!rank) return Error({404, codes::kObjectNotFound, "no such object"});
  return {200, {{"rank", *rank}}};
}

void CloudService::SeedIdentifiers(uint64_t seed) {
  std::lock_guard<std::mutex> lock(idMutex_);
  seededIds_.emplace(seed);
}

std::string CloudService::NewObjectId() {
  {
    std::lock_guard<std::mutex> lock(idMutex_);
    if (seededIds_) {
      static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
      std::string id;
      for (size_t i = 0; i < kIdLength; ++i) id += kAlphabet[seededIds_->Range(0, 62)];
      return id;
    }
  }
  return RandomId(kIdLength);
}

}  // namespace sky::cloud
