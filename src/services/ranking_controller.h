#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/guard/protected.h"
#include "platform/scene/component.h"

namespace sky {

class CloudObject;
class Engine;

// The two cloud leaderboards, Time Attack and Endless: this installation's record on each
// (created on the first menu visit, updated by a new best score), the board queries, and the
// board texts, cached in the stored preferences between queries. Each board is queried at
// most once per run of the app, and again after a new best was posted.
class RankingController : public Component {
 public:
  ~RankingController() override { *alive_ = false; }
  void Describe(Fields& f) override;
  void Start() override;

  void SaveTAScore(int32_t score);
  void SaveELScore(int32_t score);
  void LoadTAScore();
  void LoadELRanking();
  void ChangeMyName(const std::string& name);

  // The class-wide marks of a board fetched in this run, this run's.
  static ProtectedInt& alreadyLoadedTA(Engine& engine);
  static ProtectedInt& alreadyLoadedEL(Engine& engine);
  static bool GetTARanking(Engine& engine) { return alreadyLoadedTA(engine); }
  static bool GetELRanking(Engine& engine) { return alreadyLoadedEL(engine); }
  void SetTARanking() { alreadyLoadedTA() = false; }
  void SetELRanking() { alreadyLoadedEL() = false; }

  static constexpr const char* kNoName = "名無し";
  // In place of an empty board whose query failed.
  static constexpr const char* kUnreachable = "ランキングに\nつながりません";
  static constexpr int kBoardLines = 100;
  static constexpr const char* kEntryEnd = "\n\n\n";

 private:
  // What differs between the two boards: the keys and class they use and which of the
  // component's fields hold their state. The steps are shared.
  struct Board {
    const char* className;
    const char* scene;  // the climb whose runs post to it
    const char* savedKey;
    const char* idKey;
    const char* loadedKey;
    const char* namesKey;
    const char* scoresKey;
    const char* rankKey;
    const char* bestKey;
    ProtectedInt& alreadyLoaded;
    bool& saved;
    bool& loaded;
    std::string& names;
    std::string& scores;
    int32_t& myRank;
    std::string& userID;
    std::array<SceneObject*, 2> nameObjs, scoreObjs, myRankObjs, myNameObjs, myScoreObjs;
  };
  // The result of one query, as it is cached and shown.
  struct Columns {
    std::string names;
    std::string scores;
    int32_t myRank = 0;
  };
  Board TA();
  Board EL();
  ProtectedInt& alreadyLoadedTA() const { return alreadyLoadedTA(GetEngine()); }
  ProtectedInt& alreadyLoadedEL() const { return alreadyLoadedEL(GetEngine()); }

  void CheckRanking();
  void ShowCached(const Board& b);
  void FirstVisit(const Board& b);
  // `then` runs once the save has answered (whether or not it succeeded), while this lives.
  void SaveScore(const Board& b, int32_t score, std::function<void()> then = {});
  // The run that has just ended with `score`, and whether the store dealt it.
  std::string RunReplay(int32_t score, bool& dealt);
  // Posts a dealt run; one the store could not take yet is kept and posted at the next menu.
  void PostRun(const Board& b, std::string replay, std::function<void()> then);
  void RetryPending(const Board& b);
  // Asks the store to deal the board's next climb.
  void RequestTicket(const Board& b);
  void LoadRanking(const Board& b);
  static Columns BuildColumns(const std::vector<CloudObject>& results, const std::string& ownId);
  void FinishLoad(const Board& b, const Columns& c);
  void SetTexts(const std::array<SceneObject*, 2>& objs, const std::string& value) const;

  SceneObject* name1TAObj = nullptr;
  SceneObject* name2TAObj = nullptr;
  SceneObject* name1ELObj = nullptr;
  SceneObject* name2ELObj = nullptr;
  SceneObject* score1TAObj = nullptr;
  SceneObject* score2TAObj = nullptr;
  SceneObject* score1ELObj = nullptr;
  SceneObject* score2ELObj = nullptr;
  SceneObject* myRank1TAObj = nullptr;
  SceneObject* myRank2TAObj = nullptr;
  SceneObject* myRank1ELObj = nullptr;
  SceneObject* myRank2ELObj = nullptr;
  SceneObject* myName1TAObj = nullptr;
  SceneObject* myName2TAObj = nullptr;
  SceneObject* myName1ELObj = nullptr;
  SceneObject* myName2ELObj = nullptr;
  SceneObject* myScore1TAObj = nullptr;
  SceneObject* myScore2TAObj = nullptr;
  SceneObject* myScore1ELObj = nullptr;
  SceneObject* myScore2ELObj = nullptr;

  std::string taName, elName;
  std::string taScore, elScore;
  int32_t myTARank = 0, myELRank = 0;
  std::string userTAID, userELID;
  bool loadedTA = false, loadedEL = false;
  bool savedTA = false, savedEL = false;

  // Answers can come after the scene is gone: they still store what they brought, and touch
  // the texts only while this component lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sky
