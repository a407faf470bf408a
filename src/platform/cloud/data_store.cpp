/*
 * Turns each store operation into an HTTP call and its JSON answer into a typed result. The public
 * methods build the call and hand it to Authorised, which adds the installation's token, and then
 * to Send, which adds the application key and judges the answer. Calls made while no token is
 * stored wait in one list and are released together when the registration is answered. The answer
 * callbacks hold `this`, so the store has to live until the transport has delivered or dropped
 * them.
 */
#include "platform/cloud/data_store.h"

#include "platform/prefs/prefs.h"
#include "protocol/cloud_api.h"

namespace sky {

namespace {

namespace api = cloud_api;

// Class names, identifiers and field names are letters, digits and '_'; anything else is
// escaped so it cannot change the path.
std::string PathPart(const std::string& s) {
  std::string out;
  // Unsigned, because isalnum is undefined for negative values and the shifts below need a value
  // from 0 to 255.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      // '/' is 0x2F and becomes %2F; a space becomes %20.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

CloudObject FromJson(const std::string& className, const nlohmann::json& j) {
  CloudObject o(className);
  // The identifier goes to its own member, so a later Save does not send it back as a field.
  // Values that are neither integers nor strings are left out.
  for (const auto& [name, value] : j.items()) {
    if (name == "objectId" && value.is_string()) o.SetObjectId(value.get<std::string>());
    else if (value.is_number_integer()) o.Set(name, value.get<int64_t>());
    else if (value.is_string()) o.Set(name, value.get<std::string>());
  }
  return o;
}

}  // namespace

DataStore::DataStore(Prefs& prefs, CloudTransport& transport, std::string applicationKey)
    : prefs_(prefs), transport_(transport), applicationKey_(std::move(applicationKey)) {}

void DataStore::Save(const CloudObject& object, SaveDone done) {
  // No identifier means a create, a POST to the class answered by 201; otherwise it is a PUT to
  // the object answered by 200.
  const bool create = object.ObjectId().empty();
  CloudCall call{create ? "POST" : "PUT",
                 create ? api::ClassPath(PathPart(object.ClassName()))
                        : api::ObjectPath(PathPart(object.ClassName()), PathPart(object.ObjectId())),
                 object.Fields().dump(), {}};
  // Copied, because the answer comes after this method has returned, when the caller's object may
  // be gone.
  const std::string id = object.ObjectId();
  Authorised(std::move(call), create ? 201 : 200,
             [done = std::move(done), id](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
               if (!done) return;
               if (failure) return done(failure, "");
               // An update's answer may leave out objectId; the identifier that was sent is
               // reported then.
               done(std::nullopt, body.contains("objectId") ? body.at("objectId").get<std::string>() : id);
             });
}

void DataStore::SendReplay(const std::string& className, const std::string& objectId, std::string replay,
                           ReplayDone done) {
  // The replay is raw bytes, so it replaces the JSON content type that a call has by default.
  CloudCall call{"PUT", api::ReplayPath(PathPart(className), PathPart(objectId)), std::move(replay), {},
                 "application/octet-stream"};
  Authorised(std::move(call), 202,
             [done = std::move(done)](const std::optional<CloudFailure>& failure, const nlohmann::json&) {
               if (done) done(failure);
             });
}

void DataStore::RequestTicket(const std::string& className, const ReplayStart& clock, int32_t bestScore,
                              TicketDone done) {
  const nlohmann::json ask{{"time", clock.time}, {"frame", clock.frame}, {"nextObjectId", clock.nextObjectId},
                           {"bestScore", bestScore}};
  CloudCall call{"POST", api::TicketsPath(PathPart(className)), ask.dump(), {}};
  Authorised(std::move(call), 201,
             [done = std::move(done)](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
               if (failure) return done(failure, {});
               // at() throws when a key is missing, and Send turns that into a failure. `done` is
               // called after the last read, so it never gets a half-filled ticket.
               RunTicket t;
               t.ticket = body.at("ticket").get<std::string>();
               t.seed = body.at("seed").get<uint64_t>();
               t.bestScore = body.at("bestScore").get<int32_t>();
               const nlohmann::json& s = body.at("start");
               t.start = {s.at("time").get<double>(), s.at("frame").get<int64_t>(), s.at("physicsDebt").get<double>(),
                          s.at("random").get<uint64_t>(), s.at("nextObjectId").get<int32_t>()};
               done(std::nullopt, t);
             });
}

void DataStore::PostRun(const std::string& className, std::string replay,
                        const std::vector<std::pair<std::string, std::string>>& fields, SaveDone done) {
  std::string target = api::RunsPath(PathPart(className));
  // Each name and value is escaped by itself, so a '&' or '=' inside one cannot split the query:
  // {a, 1} and {b, x&y} give ?a=1&b=x%26y.
  for (size_t i = 0; i < fields.size(); ++i)
    target += (i == 0 ? "?" : "&") + PathPart(fields[i].first) + "=" + PathPart(fields[i].second);
  CloudCall call{"POST", std::move(target), std::move(replay), {}, "application/octet-stream"};
  Authorised(std::move(call), 202,
             [done = std::move(done)](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
               if (!done) return;
               if (failure) return done(failure, "");
               done(std::nullopt, body.at("objectId").get<std::string>());
             });
}

void DataStore::Query(const std::string& className, const std::string& field, QueryDone done) {
  // The minus sign asks for descending order: the field Score gives ?order=-Score.
  CloudCall call{"GET", api::ClassPath(PathPart(className)) + "?order=-" + PathPart(field), "", {}};
  Authorised(std::move(call), 200,
             [done = std::move(done), className](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
               if (failure) return done(failure, {});
               std::vector<CloudObject> results;
               for (const nlohmann::json& j : body.at("results")) results.push_back(FromJson(className, j));
               done(std::nullopt, std::move(results));
             });
}

void DataStore::Rank(const std::string& className, const std::string& objectId, const std::string& field,
                     RankDone done) {
  CloudCall call{"GET", api::RankPath(PathPart(className), PathPart(objectId)) + "?by=" + PathPart(field), "", {}};
  Authorised(std::move(call), 200,
             [done = std::move(done)](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
               if (failure) return done(failure, 0);
               done(std::nullopt, body.at("rank").get<int64_t>());
             });
}

void DataStore::Authorised(CloudCall call, int expected, Answered then) {
  // The token is read when this closure runs, not when it is made, so a call that waited for the
  // registration sends the token just stored.
  auto send = [this, call = std::move(call), expected, then = std::move(then)](
                  const std::optional<CloudFailure>& failure) mutable {
    // A failed registration fails the waiting call without sending it.
    if (failure) return then(failure, nlohmann::json());
    call.headers.emplace_back(api::kInstallationTokenHeader, prefs_.GetString(kTokenKey, ""));
    Send(std::move(call), expected, std::move(then));
  };
  if (!prefs_.GetString(kTokenKey, "").empty()) return send(std::nullopt);
  waitingForToken_.push_back(std::move(send));
  // Only the first waiting call registers. Three calls made before the answer cause one
  // registration and leave three entries in the list.
  if (!registering_) Register([this](const std::optional<CloudFailure>& failure) {
      // Taken out before the loop, because a callback may make a new call, which can append to
      // waitingForToken_ and start another registration.
      auto waiting = std::move(waitingForToken_);
      waitingForToken_.clear();
      for (auto& w : waiting) w(failure);
    });
}

void DataStore::Register(std::function<void(const std::optional<CloudFailure>&)> then) {
  registering_ = true;
  // Goes to Send directly; through Authorised it would wait for the very token it is fetching.
  Send({"POST", api::InstallationsPath(), "{}", {}}, 201,
       [this, then = std::move(then)](const std::optional<CloudFailure>& failure, const nlohmann::json& body) {
         // Cleared before `then`, so that a callback that tries again after a failure can start a
         // new registration.
         registering_ = false;
         // Stored before `then`, because the released calls read the token from the preferences.
         if (!failure) prefs_.SetString(kTokenKey, body.at("token").get<std::string>());
         then(failure);
       });
}

void DataStore::Send(CloudCall call, int expected, Answered then) {
  call.headers.emplace_back(api::kApplicationKeyHeader, applicationKey_);
  transport_.Send(std::move(call), [this, expected, then = std::move(then)](CloudAnswer answer) {
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false.
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    // The status has to match exactly: a 200 where 201 is expected takes the failure path.
    if (answer.status == expected && body.is_object()) {
      try {
        return then(std::nullopt, body);
      } catch (const nlohmann::json::exception&) {
        // Reached when `then` reads a key that is missing or of another type; it is called again,
        // this time with a failure.
        return then(CloudFailure{answer.status, "the answer lacks what was asked for"}, nlohmann::json());
      }
    }
    CloudFailure failure{answer.status, answer.status == 0 ? "no answer" : "unexpected answer"};
    // The server's own message, when it sends one, replaces the general one.
    if (body.is_object() && body.contains("error") && body["error"].is_string()) failure.message = body["error"];
    // A store that no longer knows this installation gets a new registration on the next call.
    if (answer.status == 401 && body.is_object() && body.value("code", 0) == api::codes::kBadInstallationToken)
      prefs_.SetString(kTokenKey, "");
    // Runs after a rejected token has been cleared, so a new call made inside `then` registers
    // again instead of sending the old token.
    then(failure, nlohmann::json());
  });
}

}  // namespace sky
