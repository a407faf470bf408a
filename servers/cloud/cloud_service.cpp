#include "servers/cloud/cloud_service.h"

#include <ctime>

#include "platform/replay/build_id.h"
#include "platform/replay/replay_codec.h"
#include "servers/cloud/secrets.h"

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
  if (auto* e = std::get_if<ApiError>(&decoded)) {
    if (raw.path.ends_with("/replay")) Log("replay: " + raw.path + " refused: " + e->error);
    return Error(*e);
  }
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
    case Kind::Create: {
      ApiRequest held = req;
      held.objectId = NewObjectId();
      HoldBackVerified(held, held.objectId);
      return Create(held, *owner);
    }
    case Kind::Update: {
      ApiRequest held = req;
      HoldBackVerified(held, held.objectId);
      return Update(held, *owner);
    }
    case Kind::Query: return Query(req);
    case Kind::Rank: return Rank(req);
    case Kind::PostReplay: return PostReplay(req, *owner);
    case Kind::ReplayStatus: return ReplayStatus(req);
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
  const StoredObject o = store_->Create(*req.cls, owner, req.objectId, req.fields);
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

// ---- verified scores ----

void CloudService::SetJudge(ReplayJudge* judge) {
  pool_.reset();
  if (!judge) return;
  const auto limit = std::chrono::milliseconds(static_cast<int64_t>(config_.replays.seconds * 1000.0));
  pool_ = std::make_unique<ReplayPool>(*judge, config_.replays.workers, config_.replays.queue, limit);
}

void CloudService::Log(const std::string& line) {
  if (log_) log_(line);
}

void CloudService::SetVerification(const std::string& key, Verification v) {
  constexpr size_t kRemembered = 100000;
  std::lock_guard<std::mutex> lock(verificationMutex_);
  if (verifications_.size() >= kRemembered) verifications_.clear();
  verifications_[key] = std::move(v);
}

// A posted score of a verified class is not stored: it waits for the replay that shows it.
// A creation's record starts at the field's lowest value; everything else is saved as sent.
void CloudService::HoldBackVerified(ApiRequest& req, const std::string& objectId) {
  const VerifiedScore* v = config_.Verified(req.cls->name);
  if (!v) return;
  const FieldSpec* f = req.cls->Field(v->field);
  for (auto it = req.fields.begin(); it != req.fields.end(); ++it) {
    if (it->first != f) continue;
    const int64_t posted = std::get<int64_t>(it->second);
    req.fields.erase(it);
    if (posted <= f->min) return;  // nothing to show: the lowest score ranks as it is
    SetVerification(req.cls->name + "/" + objectId, {"waiting", posted, "no replay yet"});
    Log("replay: " + req.cls->name + "/" + objectId + " posted " + v->field + " " + std::to_string(posted) +
        "; not ranked until its replay is verified");
    return;
  }
}

Reply CloudService::PostReplay(const ApiRequest& req, int64_t owner) {
  auto refuse = [&](int status, int code, const std::string& reason) {
    Log("replay: " + req.cls->name + "/" + req.objectId + " refused: " + reason);
    return Error({status, code, reason});
  };
  const VerifiedScore* v = config_.Verified(req.cls->name);
  if (!v) return refuse(400, codes::kNoVerifiedScore, "class " + req.cls->name + " ranks no verified score");
  Replay replay;
  try {
    replay = ReplayCodec::Decode(req.body);
  } catch (const std::runtime_error& e) {
    return refuse(400, codes::kBadReplay, std::string("the replay cannot be read: ") + e.what());
  }
  if (replay.build != BuildId())
    return refuse(409, codes::kOtherBuild, "the replay was made by build " + replay.build +
                                               "; this server plays build " + BuildId() + " only");
  if (replay.scene != v->scene)
    return refuse(400, codes::kBadReplay, "a run of " + replay.scene + " cannot post to " + req.cls->name);
  const FieldSpec* field = req.cls->Field(v->field);
  const auto record = store_->OwnerAndValue(*req.cls, req.objectId, *field);
  if (!record) return Error({404, codes::kObjectNotFound, "no such object"});
  if (record->first != owner)
    return Error({403, codes::kNotOwner, "only the installation that created the object may change it"});
  const std::string key = req.cls->name + "/" + req.objectId;
  {
    std::lock_guard<std::mutex> lock(verificationMutex_);
    auto it = verifications_.find(key);
    if (it != verifications_.end() && it->second.state == "waiting" && it->second.posted != replay.score) {
      const std::string reason = "the replay claims " + std::to_string(replay.score) + ", the record was posted " +
                                 std::to_string(it->second.posted);
      verifications_[key] = {"refused", replay.score, reason};
      Log("replay: " + key + " refused: " + reason);
      return Error({400, codes::kBadReplay, reason});
    }
  }
  if (!pool_) return refuse(503, codes::kVerifierBusy, "this server plays no replays");
  const int64_t posted = replay.score;
  const VerifiedScore verified = *v;
  const std::string objectId = req.objectId;
  SetVerification(key, {"playing", posted, ""});
  const bool queued = pool_->Submit(std::move(replay), [this, verified, objectId, owner](const ReplayVerdict& verdict) {
    Verdict(verified, objectId, owner, verdict);
  });
  if (!queued) {
    SetVerification(key, {"refused", posted, "every verifier was busy; post it again later"});
    return refuse(503, codes::kVerifierBusy, "every verifier is busy; try again later");
  }
  return {202, {{"verification", "playing"}}};
}

void CloudService::Verdict(const VerifiedScore& v, const std::string& objectId, int64_t owner,
                           const ReplayVerdict& verdict) {
  const std::string key = v.className + "/" + objectId;
  if (!verdict.verified) {
    SetVerification(key, {"refused", verdict.score, verdict.reason});
    return Log("replay: " + key + " not ranked: " + verdict.reason);
  }
  const ClassSpec* cls = config_.Class(v.className);
  const FieldSpec* field = cls->Field(v.field);
  int64_t updatedAt = 0;
  try {
    // A late replay of an older, lower best leaves the higher verified score in place.
    if (const auto record = store_->OwnerAndValue(*cls, objectId, *field); record && record->second >= verdict.score) {
      SetVerification(key, {"verified", verdict.score, ""});
      return Log("replay: " + key + " verified " + std::to_string(verdict.score) + "; the record keeps its higher " +
                 std::to_string(record->second));
    }
    if (store_->Update(*cls, objectId, owner, {{field, int64_t{verdict.score}}}, updatedAt) !=
        SqlStore::UpdateOutcome::Updated)
      return SetVerification(key, {"refused", verdict.score, "the record is gone"});
  } catch (const std::exception& e) {
    SetVerification(key, {"refused", verdict.score, "the store failed"});
    return Log("replay: " + key + " verified but not stored: " + e.what());
  }
  pages_.Changed(v.className);
  SetVerification(key, {"verified", verdict.score, ""});
  Log("replay: " + key + " verified " + v.field + " " + std::to_string(verdict.score));
}

Reply CloudService::ReplayStatus(const ApiRequest& req) {
  std::lock_guard<std::mutex> lock(verificationMutex_);
  auto it = verifications_.find(req.cls->name + "/" + req.objectId);
  if (it == verifications_.end()) return {200, {{"state", "none"}}};
  nlohmann::json body{{"state", it->second.state}, {"score", it->second.posted}};
  if (!it->second.reason.empty()) body["reason"] = it->second.reason;
  return {200, body};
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
