#include "services/ranking_controller.h"

#include <memory>

#include "platform/cloud/data_store.h"
#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/replay/replay_codec.h"
#include "platform/replay/replay_files.h"
#include "platform/ui/text.h"
#include "shell/class_wide.h"
#include "shell/names.h"
#include "shell/pref_keys.h"

namespace sky {

ProtectedInt& RankingController::alreadyLoadedTA(Engine& engine) {
  return engine.Shared().At(class_wide::kAlreadyLoadedTA.name);
}
ProtectedInt& RankingController::alreadyLoadedEL(Engine& engine) {
  return engine.Shared().At(class_wide::kAlreadyLoadedEL.name);
}

namespace {
constexpr const char* kScoreField = "Score";
constexpr const char* kNameField = "Name";
constexpr const char* kSaveFailed = "失敗";
constexpr const char* kQueryFailed = "取得失敗";
}  // namespace

void RankingController::Describe(Fields& f) {
  f.Object("name1TAObj", name1TAObj);
  f.Object("name2TAObj", name2TAObj);
  f.Object("name1ELObj", name1ELObj);
  f.Object("name2ELObj", name2ELObj);
  f.Object("score1TAObj", score1TAObj);
  f.Object("score2TAObj", score2TAObj);
  f.Object("score1ELObj", score1ELObj);
  f.Object("score2ELObj", score2ELObj);
  f.Object("myRank1TAObj", myRank1TAObj);
  f.Object("myRank2TAObj", myRank2TAObj);
  f.Object("myRank1ELObj", myRank1ELObj);
  f.Object("myRank2ELObj", myRank2ELObj);
  f.Object("myName1TAObj", myName1TAObj);
  f.Object("myName2TAObj", myName2TAObj);
  f.Object("myName1ELObj", myName1ELObj);
  f.Object("myName2ELObj", myName2ELObj);
  f.Object("myScore1TAObj", myScore1TAObj);
  f.Object("myScore2TAObj", myScore2TAObj);
  f.Object("myScore1ELObj", myScore1ELObj);
  f.Object("myScore2ELObj", myScore2ELObj);
  f.Operation("SaveTAScore", [this](const std::string& s) { SaveTAScore(static_cast<int32_t>(std::stol(s))); });
  f.Operation("SaveELScore", [this](const std::string& s) { SaveELScore(static_cast<int32_t>(std::stol(s))); });
  f.Operation("LoadTAScore", [this] { LoadTAScore(); });
  f.Operation("LoadELRanking", [this] { LoadELRanking(); });
  f.Operation("SetTARanking", [this] { SetTARanking(); });
  f.Operation("SetELRanking", [this] { SetELRanking(); });
  f.Operation("ChangeMyName", [this](const std::string& name) { ChangeMyName(name); });
}

RankingController::Board RankingController::TA() {
  return {"TAScore", names::kTimeAttackScene, keys::kSavedTA, keys::kTaRankingID, keys::kLoadedTA, keys::kTAName, keys::kTAScore,
          keys::kMyTARank, keys::kTABestScore, alreadyLoadedTA(), savedTA, loadedTA, taName, taScore, myTARank,
          userTAID, {name1TAObj, name2TAObj}, {score1TAObj, score2TAObj}, {myRank1TAObj, myRank2TAObj},
          {myName1TAObj, myName2TAObj}, {myScore1TAObj, myScore2TAObj}};
}

RankingController::Board RankingController::EL() {
  return {"ELScore", names::kEndLessScene, keys::kSavedEL, keys::kElRankingID, keys::kLoadedEL, keys::kELName, keys::kELScore,
          keys::kMyELRank, keys::kELBestScore, alreadyLoadedEL(), savedEL, loadedEL, elName, elScore, myELRank,
          userELID, {name1ELObj, name2ELObj}, {score1ELObj, score2ELObj}, {myRank1ELObj, myRank2ELObj},
          {myName1ELObj, myName2ELObj}, {myScore1ELObj, myScore2ELObj}};
}

void RankingController::Start() { CheckRanking(); }

// ---- scene start ----

void RankingController::CheckRanking() {
  savedTA = GetPrefs().GetBool(keys::kSavedTA, false);
  savedEL = GetPrefs().GetBool(keys::kSavedEL, false);
  // A climb deals its own next run, for a retry straight from its result.
  for (const Board& b : {TA(), EL()})
    if (ActiveSceneName() == b.scene) RequestTicket(b);
  if (ActiveSceneName() != names::kMenuScene) return;
  loadedTA = GetPrefs().GetBool(keys::kLoadedTA, false);
  loadedEL = GetPrefs().GetBool(keys::kLoadedEL, false);
  if (loadedTA) {
    ShowCached(TA());
  } else {
    FirstVisit(TA());
    GetPrefs().SetString(keys::kMyName, kNoName);
  }
  if (loadedEL) ShowCached(EL());
  else FirstVisit(EL());
  for (const Board& b : {TA(), EL()}) {
    RetryPending(b);
    RequestTicket(b);
  }
}

void RankingController::ShowCached(const Board& b) {
  SetTexts(b.nameObjs, GetPrefs().GetString(b.namesKey, ""));
  SetTexts(b.scoreObjs, GetPrefs().GetString(b.scoresKey, ""));
  SetTexts(b.myRankObjs, std::to_string(GetPrefs().GetInt(b.rankKey, 0)));
  SetTexts(b.myScoreObjs, std::to_string(GetPrefs().GetInt(b.bestKey, 0)));
  SetTexts(b.myNameObjs, GetPrefs().GetString(keys::kMyName, ""));
}

// The flag is written whether or not the calls succeed: a failed creation is made good by
// the next new best score, not by the next menu visit.
// The board is queried once the creation has answered: the own record's identifier comes with
// that answer, and without it the own rank would read 0.
void RankingController::FirstVisit(const Board& b) {
  const bool ta = &b.alreadyLoaded == &alreadyLoadedTA();
  SaveScore(b, 0, [this, ta] { LoadRanking(ta ? TA() : EL()); });
  GetPrefs().SetBool(b.loadedKey, true);
}

// ---- saves ----

void RankingController::SaveTAScore(int32_t score) { SaveScore(TA(), score); }

void RankingController::SaveELScore(int32_t score) { SaveScore(EL(), score); }

// An update keeps the record's name; a creation names it. A run the store dealt goes with its
// replay in one request; any other score is saved as before (a store that verifies scores keeps
// it unranked).
void RankingController::SaveScore(const Board& b, int32_t score, std::function<void()> then) {
  std::weak_ptr<bool> alive = alive_;
  auto after = [alive, then = std::move(then)] {
    if (then && !alive.expired() && *alive.lock()) then();
  };
  bool dealt = false;
  std::string replay = RunReplay(score, dealt);
  if (dealt) return PostRun(b, std::move(replay), std::move(after));
  CloudObject record(b.className);
  record.Set(kScoreField, int64_t{score});
  if (b.saved) record.SetObjectId(GetPrefs().GetString(b.idKey, ""));
  else record.Set(kNameField, std::string(kNoName));
  Engine* engine = &GetEngine();
  const bool creating = !b.saved;
  const char* idKey = b.idKey;
  const char* savedKey = b.savedKey;
  GetCloud().Save(record, [engine, creating, idKey, savedKey, after](const std::optional<CloudFailure>& failure,
                                                                    const std::string& objectId) {
    if (failure) {
      engine->GetLog().Log(kSaveFailed);
    } else if (creating) {
      engine->GetPrefs().SetString(idKey, objectId);
      engine->GetPrefs().SetBool(savedKey, true);
    }
    after();
  });
}

void RankingController::PostRun(const Board& b, std::string replay, std::function<void()> then) {
  Engine* engine = &GetEngine();
  const char* idKey = b.idKey;
  const char* savedKey = b.savedKey;
  const std::string className = b.className;
  std::vector<std::pair<std::string, std::string>> fields;
  if (!GetPrefs().GetBool(savedKey, false)) fields.emplace_back(kNameField, kNoName);
  std::string kept = replay;
  GetCloud().PostRun(className, std::move(replay), fields,
                     [engine, idKey, savedKey, className, kept = std::move(kept), then](
                         const std::optional<CloudFailure>& failure, const std::string& objectId) {
                       ReplayFiles files(engine->GetPrefs().Dir());
                       if (failure) {
                         engine->GetLog().Log(kSaveFailed);
                         // Busy, rate-limited or out of reach: the run is posted again later. Any
                         // other refusal is final (the reason is in the server's log).
                         const bool later = failure->status == 0 || failure->status == 429 || failure->status == 503;
                         if (later) {
                           if (std::string e = files.KeepPending(className, kept); !e.empty()) engine->GetLog().Log(e);
                         } else {
                           files.DropPending(className);
                         }
                       } else {
                         files.DropPending(className);
                         engine->GetPrefs().SetString(idKey, objectId);
                         engine->GetPrefs().SetBool(savedKey, true);
                       }
                       if (then) then();
                     });
}

void RankingController::RetryPending(const Board& b) {
  std::optional<std::string> pending = ReplayFiles(GetPrefs().Dir()).Pending(b.className);
  if (pending) PostRun(b, std::move(*pending), {});
}

void RankingController::RequestTicket(const Board& b) {
  Engine* engine = &GetEngine();
  const std::string scene = b.scene;
  GetCloud().RequestTicket(b.className, engine->Clock(), GetPrefs().GetInt(b.bestKey, 0),
                           [engine, scene](const std::optional<CloudFailure>& failure, const RunTicket& t) {
                             // Offline, or a store that ranks scores as posted: the climb is
                             // played as it stands.
                             if (failure) return;
                             engine->DealNextRun({scene, t.ticket, t.seed, t.start});
                           });
}

// The run that has just ended with `score` in this scene, as the file the server plays again.
std::string RankingController::RunReplay(int32_t score, bool& dealt) {
  dealt = false;
  const Replay* run = GetEngine().Replays().Finished();
  if (!run || run->score != score) return {};
  try {
    dealt = !run->ticket.empty();
    return ReplayCodec::Encode(*run);
  } catch (const std::runtime_error& e) {
    dealt = false;
    GetEngine().GetLog().Log(e.what());
    return {};
  }
}

// ---- queries ----

void RankingController::LoadTAScore() { LoadRanking(TA()); }

void RankingController::LoadELRanking() { LoadRanking(EL()); }

void RankingController::LoadRanking(const Board& b) {
  if (b.alreadyLoaded) return;
  b.userID = GetPrefs().GetString(b.idKey, "");
  Engine* engine = &GetEngine();
  std::weak_ptr<bool> alive = alive_;
  const bool ta = &b.alreadyLoaded == &alreadyLoadedTA();
  const std::string ownId = b.userID;
  const char* className = b.className;
  GetCloud().Query(className, kScoreField, [this, engine, alive, ta, ownId, className](
                                               const std::optional<CloudFailure>& failure,
                                               std::vector<CloudObject> results) {
    if (failure) {
      engine->GetLog().Log(kQueryFailed);
      // A board with nothing cached says why it is empty; a cached one stays as it is.
      if (alive.expired() || !*alive.lock()) return;
      const Board board = ta ? TA() : EL();
      if (GetPrefs().GetString(board.namesKey, "").empty()) SetTexts(board.nameObjs, kUnreachable);
      return;
    }
    Columns c = BuildColumns(results, ownId);
    auto finish = [this, alive, ta](const Columns& done) {
      if (alive.expired() || !*alive.lock()) return;
      FinishLoad(ta ? TA() : EL(), done);
    };
    // A record beyond the page still has a place on the board: the server counts it.
    if (c.myRank != 0 || ownId.empty()) return finish(c);
    engine->GetCloud().Rank(className, ownId, kScoreField,
                            [c, finish](const std::optional<CloudFailure>& rankFailure, int64_t rank) mutable {
                              if (!rankFailure) c.myRank = static_cast<int32_t>(rank);
                              finish(c);
                            });
  });
}

RankingController::Columns RankingController::BuildColumns(const std::vector<CloudObject>& results,
                                                           const std::string& ownId) {
  Columns c;
  for (size_t i = 0; i < results.size(); ++i) {
    const CloudObject& r = results[i];
    if (i < kBoardLines) {
      c.names += r.String(kNameField) + kEntryEnd;
      c.scores += std::to_string(r.Int(kScoreField)) + kEntryEnd;
    }
    if (!ownId.empty() && r.ObjectId() == ownId) c.myRank = static_cast<int32_t>(i + 1);
  }
  return c;
}

// Each answer builds its columns afresh, so two answers to queries sent close together do
// not list the board twice.
void RankingController::FinishLoad(const Board& b, const Columns& c) {
  b.names = c.names;
  b.scores = c.scores;
  b.myRank = c.myRank;
  GetPrefs().SetString(b.namesKey, b.names);
  GetPrefs().SetString(b.scoresKey, b.scores);
  GetPrefs().SetInt(b.rankKey, b.myRank);
  SetTexts(b.nameObjs, b.names);
  SetTexts(b.scoreObjs, b.scores);
  SetTexts(b.myRankObjs, std::to_string(b.myRank));
  SetTexts(b.myScoreObjs, std::to_string(GetPrefs().GetInt(b.bestKey, 0)));
  SetTexts(b.myNameObjs, GetPrefs().GetString(keys::kMyName, ""));
  b.alreadyLoaded = true;
}

// ---- name ----

// Boards without a record yet are left alone: saving a name there would create a second,
// nameless record beside the one the next best score creates.
void RankingController::ChangeMyName(const std::string& name) {
  userTAID = GetPrefs().GetString(keys::kTaRankingID, "");
  userELID = GetPrefs().GetString(keys::kElRankingID, "");
  for (const auto& [className, id] : {std::pair{"TAScore", userTAID}, std::pair{"ELScore", userELID}}) {
    if (id.empty()) continue;
    CloudObject record(className);
    record.SetObjectId(id);
    record.Set(kNameField, name);
    GetCloud().Save(record);
  }
  SetTexts({myName1TAObj, myName2TAObj}, name);
  SetTexts({myName1ELObj, myName2ELObj}, name);
}

void RankingController::SetTexts(const std::array<SceneObject*, 2>& objs, const std::string& value) const {
  for (SceneObject* o : objs)
    if (o && o->GetPart<Text>()) o->GetPart<Text>()->SetValue(value);
}

}  // namespace sky
