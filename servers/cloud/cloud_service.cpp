/*
 * Answers the data store's requests and carries verified scores from a client's post to the ranked
 * record. Handle passes a request through Routed, which applies the address limit, decodes it and
 * turns exceptions into answers, to Serve, which picks the method for its kind; HandleInMemory may
 * be tried first and says through `counted` whether the limits were already charged. Saves report
 * the first place they changed to pages_, from which Query and PublicBoard serve. A score of a
 * verified class is held back: IssueTicket deals a start, QueueRun checks the finished run against
 * it and queues it, and Verdict, called by the pool, saves the score. The remembered
 * installations, posted scores, last failure and seeded ids are shared between threads, each
 * behind its own mutex.
 */
#include "servers/cloud/cloud_service.h"

#include <chrono>
#include <ctime>

#include "platform/replay/build_id.h"
#include "platform/replay/replay_codec.h"
#include "protocol/cloud_api.h"
#include "servers/cloud/secrets.h"

namespace sky::cloud {

namespace {

// Both ways NewObjectId makes an id, seeded or random, use this length.
constexpr size_t kIdLength = 10;

Reply Error(const ApiError& e) { return {e.status, e.Body()}; }

// A JSON string; bytes that are not UTF-8 (a row written by hand) become U+FFFD.
std::string JsonString(const std::string& s) {
  // Without the replace handler dump() throws on invalid UTF-8, and one bad row would turn a whole
  // page into a 500.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

namespace {

// A route's name in the figures: the kind of request, never the path (which a client chooses).
const char* RouteName(ApiRequest::Kind kind) {
  using Kind = ApiRequest::Kind;
  // There is no default case, so a compiler that warns about switches can point at a kind that has
  // no name here; until it gets one it is counted as "other".
  switch (kind) {
    case Kind::Health: return "healthz";
    case Kind::Ready: return "readyz";
    case Kind::Metrics: return "metrics";
    case Kind::Register: return "register";
    case Kind::Create: return "create";
    case Kind::Update: return "update";
    case Kind::Query: return "query";
    case Kind::Rank: return "rank";
    case Kind::PostReplay: return "replay";
    case Kind::ReplayStatus: return "replay_status";
    case Kind::Ticket: return "ticket";
    case Kind::Run: return "run";
    case Kind::PublicBoard: return "public_board";
    case Kind::PublicPage: return "public_page";
  }
  return "other";
}

}  // namespace

// The limiter reads the member config_, because the parameter has been moved from by then. Members
// are initialized in the order the class declares them, so config_ must stay declared before
// limiter_.
CloudService::CloudService(CloudConfig config, std::unique_ptr<SqlStore> store)
    : config_(std::move(config)), store_(std::move(store)), limiter_(config_.ratePerSecond, config_.burst) {
  using K = ops::Metrics::Kind;
  metrics_.Declare("skyhop_cloud_requests_total", K::Counter, "Requests answered, by route and status.");
  metrics_.Declare("skyhop_cloud_request_seconds", K::Histogram, "Time from a request's decoding to its answer.");
  metrics_.Declare("skyhop_cloud_database_errors_total", K::Counter, "Requests that failed in the database.");
  metrics_.Declare("skyhop_cloud_verification_queue", K::Gauge, "Runs queued or being verified, on every server.");
  metrics_.Declare("skyhop_cloud_verification_queue_limit", K::Gauge, "Runs the queue takes at most.");
  metrics_.Declare("skyhop_cloud_verifications_total", K::Counter, "Runs played again, by verdict.");
  // The limit comes from the configuration and is set once; the queue's own figure is refreshed by
  // NotReady.
  metrics_.Set("skyhop_cloud_verification_queue_limit", static_cast<double>(config_.replays.queue));
}

// Returns an empty string when ready, otherwise the reason. It also refreshes the queue gauge,
// which is why the metrics route calls it and drops the result. With a queue of 64, 63 waiting
// runs are ready and 64 are not. A failing database becomes a reason here instead of an exception,
// so the ready check answers 503 with text and the metrics are still served, the gauge then
// keeping its last figure.
std::string CloudService::NotReady() {
  try {
    const int64_t waiting = store_->WaitingJobs();
    metrics_.Set("skyhop_cloud_verification_queue", static_cast<double>(waiting));
    if (waiting >= static_cast<int64_t>(config_.replays.queue)) return "the verification queue is full";
    return {};
  } catch (const std::exception& e) {
    metrics_.Add("skyhop_cloud_database_errors_total");
    return "the database does not answer";
  }
}

// Takes microseconds since the epoch and cuts them to milliseconds without rounding: 1,500,999
// gives second 1 and 1500 % 1000 = 500, so the text ends in "01.500Z".
std::string CloudService::TimeText(int64_t micros) {
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  // gmtime_r fills the caller's own struct; gmtime's shared buffer could be overwritten by another
  // thread's request.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros / 1000 % 1000));
  return text;
}

// Hands over the last failure's text and clears it, so it is reported once. A second failure
// before the call replaces the first.
std::string CloudService::TakeFailure() {
  std::lock_guard<std::mutex> lock(failureMutex_);
  return std::exchange(failure_, {});
}

// `counted` is what HandleInMemory reported for this same request: true means the limiter has been
// charged and must not be charged again. Routed overwrites `route` as soon as it knows it, so the
// figures carry the right name even when serving fails.
Reply CloudService::Handle(const RawRequest& raw, const std::string& caller, bool counted) {
  const auto start = std::chrono::steady_clock::now();
  // Requests refused before their route is known (a bad key, an unknown path) count as "refused".
  std::string route = "refused";
  Reply reply = Routed(raw, caller, route, counted);
  Count(route, reply.status, start);
  return reply;
}

// The counter is split by route and status, the histogram by route alone, which keeps the number
// of time series small.
void CloudService::Count(const std::string& route, int status, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  metrics_.Add("skyhop_cloud_requests_total", 1, {{"route", route}, {"status", std::to_string(status)}});
  metrics_.Observe("skyhop_cloud_request_seconds", seconds, {{"route", route}});
}

// Only the menu's reads and the health check are tried, so nothing is decoded twice but a short
// GET; a request that cannot be read is left to Handle, which answers it as it always has.
std::optional<Reply> CloudService::HandleInMemory(const RawRequest& raw, const std::string& caller, bool& counted) {
  using Kind = ApiRequest::Kind;
  static const ApiError kTooMany{429, codes::kTooManyRequests, "too many requests; try again later"};
  counted = false;
  // An empty result means "not answered here": the caller then passes the request and `counted` to
  // Handle.
  if (raw.method != "GET" || AdsEndpoint::Routes(raw.path)) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  auto decoded = DecodeRequest(raw, config_);
  const ApiRequest* req = std::get_if<ApiRequest>(&decoded);
  if (!req || (req->kind != Kind::Health && req->kind != Kind::Query)) return std::nullopt;
  const std::string route = RouteName(req->kind);
  // Answered before the limiter is asked, since the health check is never limited.
  if (req->kind == Kind::Health) {
    Reply reply{200, {{"status", "ok"}}};
    Count(route, reply.status, start);
    return reply;
  }
  // The same limits, in the same order, as Handle's.
  counted = true;
  // The prefixes keep addresses and installations in separate buckets of the one limiter, and must
  // match those in Routed and Serve, or a client would get two allowances.
  if (!limiter_.Allow("address " + caller)) {
    Count("refused", kTooMany.status, start);
    return Error(kTooMany);
  }
  const std::string hash = TokenHash(req->token);
  if (!limiter_.Allow("installation " + hash)) {
    Count(route, kTooMany.status, start);
    return Error(kTooMany);
  }
  {
    // Only a token already looked up in the database can be accepted from memory. An unremembered
    // one goes to Handle, with `counted` still true, and Installation remembers it there for the
    // next request if the store knows it.
    std::lock_guard<std::mutex> lock(installationsMutex_);
    if (installations_.find(hash) == installations_.end()) return std::nullopt;
  }
  // A page that is not in memory is counted by Handle, so a request shows up once in the figures.
  std::optional<Reply> reply = ServeInMemory(*req);
  if (reply) Count(route, reply->status, start);
  return reply;
}

// A page in memory is current (see PageCache); a rank is not asked here: only the database can
// say whether another server has saved since the order in memory was carried along.
std::optional<Reply> CloudService::ServeInMemory(const ApiRequest& req) {
  PageCache::Ticket ticket;
  // Must be spelled exactly as in Query, which stores the pages; with another key this lookup
  // would never find them. The last place of the window, skip + limit, is passed along and added
  // in 64 bits so that large values cannot overflow: skip 2000 and limit 1000 give 3000.
  const std::string key = req.order->name + " " + std::to_string(req.limit) + " " + std::to_string(req.skip);
  if (std::optional<std::string> page = pages_.Find(req.cls->name, key, int64_t{req.skip} + req.limit, ticket))
    return Reply{200, nullptr, std::move(*page)};
  return std::nullopt;
}

Reply CloudService::Routed(const RawRequest& raw, const std::string& caller, std::string& route, bool counted) {
  static const ApiError kTooMany{429, codes::kTooManyRequests, "too many requests; try again later"};
  // The operators' checks are never limited, so a monitor can tell a busy server from a dead one.
  const bool health = raw.path == cloud_api::kHealthPath || raw.path == cloud_api::kReadyPath ||
                      raw.path == cloud_api::kMetricsPath;
  // Charged before decoding, so requests that turn out to be unreadable use up the address's
  // allowance too.
  if (!health && !counted && !limiter_.Allow("address " + caller)) return Error(kTooMany);
  if (AdsEndpoint::Routes(raw.path)) {
    route = "ads";
    return std::make_from_tuple<Reply>(ads_.Serve(raw, config_.applicationKey));
  }
  auto decoded = DecodeRequest(raw, config_);
  // `route` is still "refused" here. QueueRun logs the replays it turns down but never sees one
  // that fails to decode, so those are logged at this point. The path is the client's text; Log
  // escapes its control characters.
  if (auto* e = std::get_if<ApiError>(&decoded)) {
    if (raw.path.ends_with("/replay") || raw.path.ends_with("/runs")) Log("replay: " + raw.path + " refused: " + e->error);
    return Error(*e);
  }
  const ApiRequest& req = std::get<ApiRequest>(decoded);
  route = RouteName(req.kind);
  // What goes wrong in the store ends here as an answer. An unreachable store gives 503, other
  // exceptions give 500 and count as database errors. The exception's text is kept for TakeFailure
  // and the client gets a general message, so details of the database stay on the server.
  try {
    return Serve(req, counted);
  } catch (const StoreUnavailable& e) {
    std::lock_guard<std::mutex> lock(failureMutex_);
    failure_ = e.what();
    return Error({503, codes::kStoreUnavailable, "the store cannot be reached just now; try again later"});
  } catch (const std::exception& e) {
    metrics_.Add("skyhop_cloud_database_errors_total");
    std::lock_guard<std::mutex> lock(failureMutex_);
    failure_ = e.what();
    return Error({500, codes::kInternal, "the store failed; try again later"});
  }
}

// The kinds that need no installation token come first; below them the order is limit, then token,
// then the request itself. Charging the limiter before Installation means that repeating one
// unknown token is soon refused without a database lookup each time.
Reply CloudService::Serve(const ApiRequest& req, bool counted) {
  using Kind = ApiRequest::Kind;
  if (req.kind == Kind::Health) return {200, {{"status", "ok"}}};
  if (req.kind == Kind::Ready) {
    const std::string why = NotReady();
    return why.empty() ? Reply{200, {{"status", "ready"}}} : Reply{503, {{"status", "not ready"}, {"reason", why}}};
  }
  if (req.kind == Kind::Metrics) {
    // Called for its side effect on the gauge; whether the server is ready does not matter to this
    // answer.
    NotReady();  // the queue's figure as it stands
    return Reply{200, nullptr, metrics_.Text(), "text/plain; version=0.0.4; charset=utf-8"};
  }
  if (req.kind == Kind::Register) return Register();
  if (req.kind == Kind::PublicBoard || req.kind == Kind::PublicPage) return PublicBoard(req, req.kind == Kind::PublicPage);
  const std::string hash = TokenHash(req.token);
  if (!counted && !limiter_.Allow("installation " + hash))
    return Error({429, codes::kTooManyRequests, "too many requests; try again later"});
  const std::optional<int64_t> owner = Installation(hash);
  if (!owner) return Error({401, codes::kBadInstallationToken, "unknown installation token"});
  switch (req.kind) {
    case Kind::Create: return Create(req, *owner);
    case Kind::Update: {
      // A copy, because HoldBackVerified takes the score out of the fields and the decoded request
      // is const.
      ApiRequest held = req;
      if (const auto posted = HoldBackVerified(held)) Posted(*req.cls, req.objectId, *posted);
      return Update(held, *owner);
    }
    case Kind::Query: return Query(req);
    case Kind::Rank: return Rank(req);
    case Kind::PostReplay: return PostReplay(req, *owner);
    case Kind::Ticket: return IssueTicket(req, *owner);
    case Kind::Run: return PostRun(req, *owner);
    case Kind::ReplayStatus: return ReplayStatus(req);
    default: return Error({404, codes::kNoRoute, "no such route"});
  }
}

// Finds the installation behind a token's hash, in memory first. The mutex is released during the
// store's lookup, so a slow database does not hold up requests whose token is remembered. Two
// threads may therefore look up the same token; the second emplace changes nothing. Unknown hashes
// are not remembered, so a token registered later is found at its next use.
std::optional<int64_t> CloudService::Installation(const std::string& tokenHash) {
  constexpr size_t kRemembered = 100000;
  {
    std::lock_guard<std::mutex> lock(installationsMutex_);
    if (auto it = installations_.find(tokenHash); it != installations_.end()) return it->second;
  }
  const std::optional<int64_t> found = store_->FindInstallation(tokenHash);
  if (!found) return found;
  std::lock_guard<std::mutex> lock(installationsMutex_);
  // Emptying the whole map bounds its memory without tracking ages. The cost is one database
  // lookup for each installation at its next request.
  if (installations_.size() >= kRemembered) installations_.clear();
  installations_.emplace(tokenHash, *found);
  return found;
}

// The store receives only the token's hash, so this answer is the one place where the token itself
// is given out.
Reply CloudService::Register() {
  const std::string id = NewObjectId();
  const std::string token = NewToken();
  store_->AddInstallation(id, TokenHash(token));
  return {201, {{"installationId", id}, {"token", token}}};
}

// An installation has one record per class: a creation when it has one answers that one, as
// a creation would, and takes the save's numbers to it. Its strings stay: a creation names a
// new record with a placeholder, and the player's name is not to go back to it.
Reply CloudService::Create(const ApiRequest& req, int64_t owner) {
  // Works on a copy so that a verified score can be taken out before anything reaches the store.
  ApiRequest held = req;
  const std::optional<int64_t> posted = HoldBackVerified(held);
  bool existed = false;
  int64_t firstPlace = 0;
  const StoredObject o = store_->Create(*req.cls, owner, NewObjectId(), held.fields, &existed, &firstPlace);
  if (existed) {
    std::erase_if(held.fields, [](const auto& f) { return f.first->kind == FieldKind::String; });
    int64_t updatedAt = 0;
    // With strings removed and a verified score held back, nothing may be left to save.
    // `firstPlace` is passed to both calls so that the pages learn of whichever one saved.
    if (!held.fields.empty()) store_->Update(*req.cls, o.objectId, owner, held.fields, updatedAt, &firstPlace);
  }
  if (posted) Posted(*req.cls, o.objectId, *posted);
  pages_.Changed(req.cls->name, firstPlace);
  return {201, {{"objectId", o.objectId}, {"createdAt", TimeText(o.createdAt)}}};
}

// Expects a request whose verified score has already been held back, as Serve does; whatever
// fields it gets are written as they are. The pages are told only after a successful update, since
// a refused one leaves the boards unchanged.
Reply CloudService::Update(const ApiRequest& req, int64_t owner) {
  int64_t updatedAt = 0, firstPlace = 0;
  switch (store_->Update(*req.cls, req.objectId, owner, req.fields, updatedAt, &firstPlace)) {
    case SqlStore::UpdateOutcome::Updated:
      pages_.Changed(req.cls->name, firstPlace);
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
  // Order, limit and skip together identify a page within its class. ServeInMemory builds the same
  // key and depends on this spelling.
  const std::string key = req.order->name + " " + std::to_string(req.limit) + " " + std::to_string(req.skip);
  if (std::optional<std::string> page = pages_.Find(req.cls->name, key, int64_t{req.skip} + req.limit, ticket))
    return {200, nullptr, std::move(*page)};
  std::string out = "{\"results\":[";
  bool first = true;
  // If the store throws, the half-built text is lost with the exception and never reaches the
  // pages.
  for (const StoredObject& o : store_->Query(*req.cls, *req.order, req.limit, req.skip)) {
    out += first ? "{\"objectId\":" : ",{\"objectId\":";
    first = false;
    out += JsonString(o.objectId);
    for (const auto& [spec, value] : o.fields) {
      out += "," + JsonString(spec->name) + ":";
      // A value holds either an integer or a string; integers go out as bare numbers, strings
      // through JsonString for quoting and escaping.
      if (const auto* n = std::get_if<int64_t>(&value)) out += std::to_string(*n);
      else out += JsonString(std::get<std::string>(value));
    }
    out += ",\"createdAt\":\"" + TimeText(o.createdAt) + "\",\"updatedAt\":\"" + TimeText(o.updatedAt) + "\"}";
  }
  out += "]}";
  // The ticket was filled by Find before the rows were read, and goes back with the text made from
  // them. Keep that order, so that the ticket never dates from after the read.
  pages_.Store(ticket, out);
  return {200, nullptr, std::move(out)};
}

// Asks the store each time and never the pages, because another server may have saved in the
// meantime.
Reply CloudService::Rank(const ApiRequest& req) {
  const std::optional<int64_t> rank = store_->Rank(*req.cls, req.objectId, *req.order);
  if (!rank) return Error({404, codes::kObjectNotFound, "no such object"});
  return {200, {{"rank", *rank}}};
}

// ---- public boards ----

// The rows come from the same pages in memory as the game's queries (a page per window), so a
// crowd reading the boards costs the database little; the rate limit per address still holds.
Reply CloudService::PublicBoard(const ApiRequest& req, bool page) {
  // Without `around` the board starts at the top. With it, the window is placed so that the record
  // stands near the middle: rank 50 with limit 20 gives skip 50 - 1 - 10 = 39, so places 40 to 59
  // are shown. Rank 5 would give -6, which is raised to 0.
  int skip = 0;
  if (!req.around.empty()) {
    const std::optional<int64_t> rank = store_->Rank(*req.cls, req.around, *req.order);
    if (!rank) return Error({404, codes::kObjectNotFound, "no such object"});
    skip = static_cast<int>(std::max<int64_t>(0, *rank - 1 - req.limit / 2));
  }
  // Picks the string field shown as the player's name: one called "Name" if the class has it,
  // otherwise the first string field. With no string field it stays null and the rows keep their
  // empty name.
  const FieldSpec* name = nullptr;
  for (const FieldSpec& f : req.cls->fields)
    if (f.kind == FieldKind::String && (!name || f.name == "Name")) name = &f;
  PageCache::Ticket ticket;
  // The "public " prefix keeps these texts apart from Query's pages, which hold a different JSON
  // shape for the same window. Neither `around` nor the output format is in the key, so JSON and
  // HTML readers share an entry.
  const std::string key = "public " + req.order->name + " " + std::to_string(req.limit) + " " + std::to_string(skip);
  std::string rowsJson;
  if (std::optional<std::string> cached = pages_.Find(req.cls->name, key, int64_t{skip} + req.limit, ticket)) {
    rowsJson = std::move(*cached);
  } else {
    nlohmann::json rows = nlohmann::json::array();
    int64_t rank = skip;
    for (const StoredObject& o : store_->Query(*req.cls, *req.order, req.limit, skip)) {
      // All four keys are set from the start because the HTML branch reads them with operator[] on
      // const values, where a missing key is undefined behaviour. Ranks count on from the window's
      // start: skip 39 makes the first row 40.
      nlohmann::json row{{"rank", ++rank}, {"objectId", o.objectId}, {"name", ""}, {"score", 0}};
      for (const auto& [spec, value] : o.fields) {
        if (spec == req.order) row["score"] = std::get<int64_t>(value);
        if (spec == name) row["name"] = std::get<std::string>(value);
      }
      rows.push_back(std::move(row));
    }
    rowsJson = rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    pages_.Store(ticket, rowsJson);
  }
  // Parsed even when the rows were just built, so that a cached page and a fresh one take the same
  // path from here.
  const nlohmann::json rows = nlohmann::json::parse(rowsJson);
  if (!page) {
    nlohmann::json body{{"board", req.cls->name}, {"results", rows}};
    // Added to the answer and not to the stored text, since other readers of the same window may
    // have asked around another record or none.
    if (!req.around.empty()) body["around"] = req.around;
    return {200, body};
  }
  std::vector<BoardRow> shown;
  for (const nlohmann::json& r : rows)
    shown.push_back({r["rank"].get<int64_t>(), r["objectId"].get<std::string>(), r["name"].get<std::string>(),
                     r["score"].get<int64_t>()});
  return {200, nullptr, BoardsPage::Render(req.cls->name, shown, req.around), "text/html; charset=utf-8"};
}

// ---- verified scores ----

namespace {

// How far ahead of the game's clock a dealt start lies: the game uses a ticket it fetched in
// the menu for the climb it starts later, and its clock only goes forward.
constexpr int64_t kLeadSeconds = 3600;
// An hour at 250 frames a second: 900,000 frames.
constexpr int64_t kLeadFrames = kLeadSeconds * 250;
// Object ids are dealt at the start of a block. Sixteen blocks ahead is a lead of 65,536 ids, less
// what rounding down to the block takes off.
constexpr int64_t kObjectIdBlock = 4096;
constexpr int64_t kLeadBlocks = 16;
// Unused tickets an installation keeps per class (a game fetches one per menu visit).
constexpr size_t kTicketsKept = 4;

}  // namespace

// The old pool is destroyed before a new one is made, so two pools never work at once. A null
// judge leaves the server without a pool, and QueueRun then answers 503. QueueRun reads pool_
// without a lock, so call this while no requests are being served. The callbacks use this object's
// members, which must outlive the pool.
void CloudService::SetJudge(ReplayJudge* judge) {
  pool_.reset();
  if (!judge) return;
  const auto limit = std::chrono::milliseconds(static_cast<int64_t>(config_.replays.seconds * 1000.0));
  pool_ = std::make_unique<ReplayPool>(
      *judge, *store_, config_.replays.workers, limit,
      [this](const SqlStore::Job& job, const ReplayVerdict& verdict) { Verdict(job, verdict); },
      [this](const std::string& line) { Log(line); });
}

void CloudService::Log(const std::string& line) {
  if (log_) log_(OneLine(line));
}

// Control characters become "\xHH"; nothing else changes, so a line escaped twice reads the same.
std::string CloudService::OneLine(const std::string& text) {
  std::string out;
  // The byte must be unsigned: as a signed char, the bytes of non-ASCII UTF-8 text would be
  // negative, pass the test for control characters and index kHex out of range. A newline, 0x0a,
  // becomes "\x0a" from its halves 0 and a.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A posted score of a verified class is not stored: it waits for the replay that shows it.
// A creation's record starts at the field's lowest value; everything else is saved as sent.
std::optional<int64_t> CloudService::HoldBackVerified(ApiRequest& req) {
  // Empty is returned when the class ranks no verified score, when the request carries none, and
  // when the score does not exceed the field's minimum. In that last case the field is still
  // removed: with a minimum of 0, a posted 0 is dropped and needs no replay, while 120 is dropped
  // and returned for Posted.
  const VerifiedScore* v = config_.Verified(req.cls->name);
  if (!v) return std::nullopt;
  const FieldSpec* f = req.cls->Field(v->field);
  for (auto it = req.fields.begin(); it != req.fields.end(); ++it) {
    if (it->first != f) continue;
    const int64_t posted = std::get<int64_t>(it->second);
    req.fields.erase(it);
    if (posted <= f->min) return std::nullopt;  // nothing to show: the lowest score ranks as it is
    return posted;
  }
  return std::nullopt;
}

// Call this only with a value from HoldBackVerified, which proves that the class has a verified
// score; `v` is used unchecked. A later post for the same record replaces the earlier one. The map
// lives in this process alone, and when an entry is gone QueueRun skips its comparison and
// ReplayStatus asks the store.
void CloudService::Posted(const ClassSpec& cls, const std::string& objectId, int64_t posted) {
  constexpr size_t kRemembered = 100000;
  const VerifiedScore* v = config_.Verified(cls.name);
  {
    std::lock_guard<std::mutex> lock(verificationMutex_);
    if (posted_.size() >= kRemembered) posted_.clear();
    posted_[cls.name + "/" + objectId] = posted;
  }
  Log("replay: " + cls.name + "/" + objectId + " posted " + v->field + " " + std::to_string(posted) +
      "; not ranked until its replay is verified");
}

// Deals the start a run must have. Each value is both stored and sent, because QueueRun later
// compares the replay's start with the stored ticket field by field.
Reply CloudService::IssueTicket(const ApiRequest& req, int64_t owner) {
  if (!config_.Verified(req.cls->name))
    return Error({400, codes::kNoVerifiedScore, "class " + req.cls->name + " ranks no verified score; its runs need no ticket"});
  SqlStore::Ticket t;
  t.nonce = RandomId(24);
  t.className = req.cls->name;
  t.owner = owner;
  // The shift clears the top two bits, so the signed value cannot be negative, and setting the
  // lowest bit rules out zero.
  t.seed = static_cast<int64_t>(RandomNumber() >> 2) | 1;  // positive on every database
  const uint64_t random = sky::Random(static_cast<uint64_t>(t.seed)).State();
  // Kept as text because the state may use all 64 bits, more than a signed integer holds. QueueRun
  // compares it as text too.
  t.random = std::to_string(random);
  // The fraction is cut off, so 120.7 becomes 3720. A whole number of this size is exact in a
  // double, which lets QueueRun compare start times with a plain inequality.
  t.time = static_cast<int64_t>(req.clock.time) + kLeadSeconds;
  t.frame = req.clock.frame + kLeadFrames;
  // Rounds down to a block and moves sixteen blocks on: 10,000 / 4096 is 2, and (2 + 16) * 4096 is
  // 73,728. The dealt id is thus at least 61,441 ahead of the game's own.
  t.nextObjectId = (req.clock.nextObjectId / kObjectIdBlock + kLeadBlocks) * kObjectIdBlock;
  t.bestScore = req.clock.bestScore;
  // QueueRun takes the ticket's age from the same store_->Stamp(), so both ends of the subtraction
  // are microseconds from one source.
  t.issuedAt = store_->Stamp();
  store_->AddTicket(t, kTicketsKept);
  return {201,
          {{"ticket", t.nonce},
           {"seed", t.seed},
           {"bestScore", t.bestScore},
           {"start",
            {{"time", static_cast<double>(t.time)},
             {"frame", t.frame},
             {"physicsDebt", 0.0},
             {"random", random},
             {"nextObjectId", t.nextObjectId}}}}};
}

// For a record that exists already and whose score was posted before: the replay is compared with
// that post. The empty object is needed because QueueRun merges it into its answers.
Reply CloudService::PostReplay(const ApiRequest& req, int64_t owner) {
  return QueueRun(req, owner, req.objectId, true, nlohmann::json::object());
}

// Makes the record and queues its run in one request, so there is no earlier post to compare with.
// The record is created before the run is examined and stays even when the run is refused; its id
// is passed on as `extra` so that the client learns it either way.
Reply CloudService::PostRun(const ApiRequest& req, int64_t owner) {
  if (!config_.Verified(req.cls->name)) {
    Log("replay: " + req.cls->name + " run refused: the class ranks no verified score");
    return Error({400, codes::kNoVerifiedScore, "class " + req.cls->name + " ranks no verified score"});
  }
  bool existed = false;
  int64_t firstPlace = 0;
  const StoredObject o = store_->Create(*req.cls, owner, NewObjectId(), req.fields, &existed, &firstPlace);
  // An installation that has a record in this class gets that one back, and then no board has
  // changed.
  if (!existed) pages_.Changed(req.cls->name, firstPlace);
  return QueueRun(req, owner, o.objectId, false,
                  {{"objectId", o.objectId}, {"createdAt", TimeText(o.createdAt)}});
}

// Takes a replay through its checks and into the queue, starting with those that need only the
// request, then the ticket, the record and the queue's room. The ticket is spent no earlier than
// Enqueue, so a run refused before that leaves it unused.
Reply CloudService::QueueRun(const ApiRequest& req, int64_t owner, const std::string& objectId, bool checkPosted,
                             nlohmann::json extra) {
  const std::string key = req.cls->name + "/" + objectId;
  // Logs the refusal and merges `extra` into the error's body, so a refused PostRun still tells
  // the client its record's id.
  auto refuse = [&](int status, int code, const std::string& reason) {
    Log("replay: " + key + " refused: " + reason);
    nlohmann::json body = ApiError{status, code, reason}.Body();
    body.update(extra);
    return Reply{status, body};
  };
  const VerifiedScore* v = config_.Verified(req.cls->name);
  if (!v) return refuse(400, codes::kNoVerifiedScore, "class " + req.cls->name + " ranks no verified score");
  Replay replay;
  // Only a std::runtime_error counts as an unreadable replay; other exceptions travel up to Routed
  // and become a 500.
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

  // The run must be one this server dealt to this installation for this board, started as dealt.
  if (replay.ticket.empty())
    return refuse(400, codes::kNotDealt, "the run was not dealt by this server: it carries no ticket (POST /1/classes/" +
                                             req.cls->name + "/tickets before the run)");
  const std::optional<SqlStore::Ticket> ticket = store_->FindTicket(replay.ticket);
  // A ticket that does not exist, is for another class or belongs to another installation gets the
  // same answer, which does not reveal which it was.
  if (!ticket || ticket->className != req.cls->name || ticket->owner != owner)
    return refuse(400, codes::kNotDealt, "the run's ticket was not dealt to this installation for " + req.cls->name);
  // An early answer that spares the work below. It does not settle the matter, because two
  // requests may pass here with the same ticket; Enqueue has the last word.
  if (ticket->used) return refuse(409, codes::kTicketUsed, "the run's ticket has been used by a run already");
  // Names the first value that is not as dealt, or stays null when all agree. The comparisons are
  // exact on purpose: a start that differs at all is not the one the server dealt.
  const char* differs = replay.seed != static_cast<uint64_t>(ticket->seed)            ? "seed"
                        : replay.start.time != static_cast<double>(ticket->time)       ? "start time"
                        : replay.start.frame != ticket->frame                          ? "start frame"
                        : replay.start.physicsDebt != 0.0                              ? "physics debt"
                        : std::to_string(replay.start.random) != ticket->random        ? "random state"
                        : replay.start.nextObjectId != ticket->nextObjectId            ? "start object id"
                        : replay.bestScore != ticket->bestScore                        ? "bestScore"
                                                                                       : nullptr;
  if (differs) return refuse(400, codes::kNotDealt, std::string("the run's ") + differs + " is not the one dealt");
  // Microseconds to seconds: a difference of 90,000,000 is 90 s. With the default slack of 5 s, a
  // run of up to 95 s then passes the length check below.
  const double age = static_cast<double>(store_->Stamp() - ticket->issuedAt) / 1e6;
  if (age > config_.replays.ticketHours * 3600.0) return refuse(400, codes::kNotDealt, "the run's ticket has expired");

  // What a real run can cost to play again: its length since the deal, its frames a second and
  // its events a frame.
  const double seconds = replay.Seconds();
  if (seconds > age + config_.replays.ticketSlackSeconds)
    return refuse(400, codes::kBadReplay, "the run lasts " + std::to_string(static_cast<int64_t>(seconds)) +
                                              " s, longer than its ticket has existed");
  // The added second gives very short runs room: at 250 frames a second, a 10 s run may have 250 *
  // 11 = 2750 frames, and one of no length 250.
  if (static_cast<double>(replay.frames.size()) > config_.replays.maxFramesPerSecond * (seconds + 1.0))
    return refuse(400, codes::kBadReplay, "the run has more frames a second than a display shows");
  // The frame limit alone does not bound the work, since one frame could carry a great many
  // events. At a limit of 12, a frame with 13 refuses the run.
  for (const ReplayFrame& f : replay.frames)
    if (f.events.size() > config_.replays.maxEventsPerFrame)
      return refuse(400, codes::kBadReplay, "the run has more events in a frame than a pointer makes");

  const FieldSpec* field = req.cls->Field(v->field);
  // In PostReplay the object id comes from the client, so the record's existence and owner are
  // checked before anything is queued for it.
  const auto record = store_->OwnerAndValue(*req.cls, objectId, *field);
  if (!record) return Error({404, codes::kObjectNotFound, "no such object"});
  if (record->first != owner)
    return Error({403, codes::kNotOwner, "only the installation that created the object may change it"});
  // The replay must claim the score posted for this record, if one is remembered. The reason is
  // built before the erase, because it reads the entry that goes.
  if (checkPosted) {
    std::lock_guard<std::mutex> lock(verificationMutex_);
    auto it = posted_.find(key);
    if (it != posted_.end() && it->second != replay.score) {
      const std::string reason = "the replay claims " + std::to_string(replay.score) + ", the record was posted " +
                                 std::to_string(it->second);
      posted_.erase(it);
      Log("replay: " + key + " refused: " + reason);
      return Error({400, codes::kBadReplay, reason});
    }
  }
  // Checked before Enqueue, so a server without verifiers neither spends the ticket nor queues the
  // run.
  if (!pool_) return refuse(503, codes::kVerifierBusy, "this server plays no replays");
  const SqlStore::Job job{0, req.cls->name, objectId, owner, replay.score, req.body};
  // The ticket and both queue limits go to the store in one call, since other requests may have
  // used the ticket or filled the queue after the checks above.
  switch (store_->Enqueue(job, replay.ticket, config_.replays.queue, config_.replays.perInstallation)) {
    case SqlStore::Enqueued::TicketUsed:
      return refuse(409, codes::kTicketUsed, "the run's ticket has been used by a run already");
    case SqlStore::Enqueued::InstallationFull:
      return refuse(503, codes::kVerifierBusy, "this installation has " + std::to_string(config_.replays.perInstallation) +
                                                   " runs waiting to be played; post it again later");
    case SqlStore::Enqueued::QueueFull:
      return refuse(503, codes::kVerifierBusy, "every verifier is busy; post it again later");
    case SqlStore::Enqueued::Queued: break;
  }
  {
    std::lock_guard<std::mutex> lock(verificationMutex_);
    // Forgotten only once the run is queued. ReplayStatus looks here first and would otherwise go
    // on answering "waiting" instead of the job's state.
    posted_.erase(key);
  }
  // Woken after Enqueue, so the job is already there to be found. The answer is 202 because the
  // outcome arrives later, through Verdict.
  pool_->Wake();
  nlohmann::json body{{"verification", "playing"}};
  body.update(extra);
  return {202, body};
}

// Called by the pool when a run has been played. Each way out calls Finish once, which records the
// outcome that ReplayStatus reports. The score is saved before Finish: in the other order, a
// server dying between the two would leave a run marked verified whose score was never stored.
void CloudService::Verdict(const SqlStore::Job& job, const ReplayVerdict& verdict) {
  metrics_.Add("skyhop_cloud_verifications_total", 1, {{"verdict", verdict.verified ? "verified" : "refused"}});
  const std::string key = job.className + "/" + job.objectId;
  if (!verdict.verified) {
    store_->Finish(job, "refused", verdict.score, verdict.reason);
    return Log("replay: " + key + " not ranked: " + verdict.reason);
  }
  const VerifiedScore* v = config_.Verified(job.className);
  const ClassSpec* cls = config_.Class(job.className);
  // Jobs live in the database and can outlast the configuration they were queued under, so the
  // class may be gone or verification turned off by now.
  if (!v || !cls) return store_->Finish(job, "refused", verdict.score, "the class ranks no verified score");
  const FieldSpec* field = cls->Field(v->field);
  int64_t updatedAt = 0;
  // A late replay of an older, lower best leaves the higher verified score in place. A run
  // played twice (its server died after the save) stores the same score again.
  if (const auto record = store_->OwnerAndValue(*cls, job.objectId, *field); record && record->second >= verdict.score) {
    // Equal scores end here as well, without a save: with 150 on record, verdicts of 120 and 150
    // both leave it, and 151 goes on to the update.
    store_->Finish(job, "verified", verdict.score, "");
    return Log("replay: " + key + " verified " + std::to_string(verdict.score) + "; the record keeps its higher " +
               std::to_string(record->second));
  }
  int64_t firstPlace = 0;
  // Also covers a record deleted while the run waited: OwnerAndValue then finds nothing, the
  // comparison is skipped, and this update fails.
  if (store_->Update(*cls, job.objectId, job.owner, {{field, int64_t{verdict.score}}}, updatedAt, &firstPlace) !=
      SqlStore::UpdateOutcome::Updated)
    return store_->Finish(job, "refused", verdict.score, "the record is gone");
  // Told before Finish, so that by the time a client reads "verified" the pages already know of
  // the change.
  pages_.Changed(job.className, firstPlace);
  store_->Finish(job, "verified", verdict.score, "");
  Log("replay: " + key + " verified " + v->field + " " + std::to_string(verdict.score));
}

// A remembered post comes first, since a newer score still waiting for its replay matters more
// than the job of an earlier run. After that the store's latest job decides, and a record with
// neither has the state "none".
Reply CloudService::ReplayStatus(const ApiRequest& req) {
  const std::string key = req.cls->name + "/" + req.objectId;
  {
    std::lock_guard<std::mutex> lock(verificationMutex_);
    if (auto it = posted_.find(key); it != posted_.end())
      return {200, {{"state", "waiting"}, {"score", it->second}, {"reason", "no replay yet"}}};
  }
  const std::optional<SqlStore::JobState> job = store_->LatestJob(req.cls->name, req.objectId);
  if (!job) return {200, {{"state", "none"}}};
  // The store's "queued" is shown as "playing", the word QueueRun answered with; other states go
  // out as stored.
  nlohmann::json body{{"state", job->state == "queued" ? "playing" : job->state}, {"score", job->score}};
  if (!job->reason.empty()) body["reason"] = job->reason;
  return {200, body};
}

// Makes the object ids that follow a repeatable sequence; calling it again starts a new one.
// Ticket nonces do not draw from it.
void CloudService::SeedIdentifiers(uint64_t seed) {
  std::lock_guard<std::mutex> lock(idMutex_);
  seededIds_.emplace(seed);
}

std::string CloudService::NewObjectId() {
  {
    // The generator changes with every draw, so the lock is held for the whole id and two threads
    // cannot interleave their characters.
    std::lock_guard<std::mutex> lock(idMutex_);
    if (seededIds_) {
      static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
      std::string id;
      // The alphabet has 62 characters, at indexes 0 to 61; index 62 is the string's closing zero
      // and must never be drawn.
      for (size_t i = 0; i < kIdLength; ++i) id += kAlphabet[seededIds_->Range(0, 62)];
      return id;
    }
  }
  return RandomId(kIdLength);
}

}  // namespace sky::cloud
