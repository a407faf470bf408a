// The engine's frame: hook order, timed sequences, scene loads and keep-alive, templates,
// controls, and the load errors that name scene, object and field.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "../support/engine_harness.h"
#include "platform/scene/component.h"
#include "platform/base/load_error.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/sprite.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"

namespace sky::test {
namespace {

// Drives the engine with small JSON scenes and checks what its components did and in which frame.
// The component classes below append strings to the shared events list from their hooks, sequences
// and operations, and a test compares that list, or a prefix of it, with what it expects. The
// fixture empties the list and registers the classes by the names the scenes use. A test writes
// its scenes first, then calls Start, then runs frames. The load error cases stand apart: they use
// a harness of their own and check the message of the exception.
std::vector<std::string> events;

// Records its hooks as "name.Hook@frame".
class Recorder : public Component {
 public:
  // Ties names in the scene file to members: "fields": {"wake": "C"} sets the pointer to object C,
  // and "Target/Recorder.Ping" in a control reaches the operation. The three operations cover no
  // argument, a float and a string.
  void Describe(Fields& f) override {
    f.Object("wake", wake);
    f.Operation("Ping", [this] { Note("Ping"); });
    f.Operation("SetLevel", [this](float v) { Note("SetLevel " + std::to_string(v)); });
    f.Operation("SetName", [this](const std::string& s) { Note("SetName " + s); });
  }
  // Notes itself before it wakes the other object, so the waker's Start stands first in the list
  // even if waking were to run a hook at once.
  void Start() override {
    Note("Start");
    if (wake) wake->SetActive(true);
  }
  void FixedUpdate() override { Note("Fixed"); }
  void Update() override { Note("Update"); }
  // Gives for example "A.Start@1". The frame count is still 0 between loading the scene and the
  // first frame, so an operation called there is noted with @0.
  void Note(const std::string& what) {
    events.push_back(Object().Name() + "." + what + "@" +
                     std::to_string(GetEngine().FrameCount()));
  }
  // Stays null when the scene gives no "wake", which is why Start tests it.
  SceneObject* wake = nullptr;
};

class Timeline : public Component {
 public:
  // The body of Run executes up to its first co_await inside StartSequence, so "begin" carries the
  // frame of Start itself.
  void Start() override { StartSequence(Run()); }
  Sequence Run() {
    Note("begin");
    co_await NextFrame();
    Note("next");
    co_await Wait(0.5f);
    Note("waited");
    co_await Wait(0.0f);
    Note("zero");
  }
  // Leaves out the object name, unlike Recorder, so a scene with two of these could not tell their
  // events apart.
  void Note(const std::string& what) {
    events.push_back(what + "@" + std::to_string(GetEngine().FrameCount()));
  }
};

// Asks for another scene in the middle of an Update, to show that the running frame is finished
// with the old scene still in place.
class SceneSwitcher : public Component {
 public:
  void Describe(Fields& f) override { f.Object("keep", keep); }
  void Update() override {
    events.push_back(ActiveSceneName() + ".Update@" + std::to_string(GetEngine().FrameCount()));
    // Holds in one frame only, so the request is made once. By frame 2 the objects have been
    // started and updated, which lets the test tell a kept object from a newly loaded one.
    if (GetEngine().FrameCount() == 2 && ActiveSceneName() == "A") {
      if (keep) KeepAlive(*keep);
      LoadScene("B");
      // Runs in the same Update as the request: LoadScene returns here, and the change of scene
      // waits for the end of the frame.
      events.push_back("asked");
    }
  }
  SceneObject* keep = nullptr;
};

// Makes two copies at different positions, so a test can tell them apart. A scene that uses it
// must set "prefab", because Start dereferences the pointer without a test.
class Spawner : public Component {
 public:
  void Describe(Fields& f) override { f.Template("prefab", prefab); }
  void Start() override {
    Instantiate(*prefab, {1, 2});
    Instantiate(*prefab, {3, 4});
  }
  SceneObject* prefab = nullptr;
};

// Holds one reference into the copied tree and one out of it. Copying has to redirect the first to
// the copy's own child and leave the second on the shared object.
class Linked : public Component {
 public:
  void Describe(Fields& f) override {
    f.Object("part", part);
    f.Object("outside", outside);
  }
  SceneObject* part = nullptr;
  SceneObject* outside = nullptr;
};

// Ends its own sequence while it runs: by deactivating its object or by stopping all, in the
// sequence's first run (inside StartSequence) or at a later resume.
class SelfStopper : public Component {
 public:
  // A local of the coroutine, so it lives in the coroutine frame and its destructor marks the
  // moment that frame is destroyed.
  struct Noted {
    ~Noted() { events.push_back("frame freed"); }
  };
  void Start() override { StartSequence(Run()); }
  Sequence Run() {
    Noted noted;
    // Without this wait the stop happens in the sequence's first run, while StartSequence is still
    // on the stack. With it, the stop happens one frame later, in a resume made by the engine.
    if (!inFirstRun) co_await NextFrame();
    if (deactivate) Object().SetActive(false);
    else StopAllSequences();
    // The stop comes from within the running body, so the frame has to stay valid up to the next
    // co_await. This line and the local above would otherwise use freed memory.
    events.push_back("went on");
    co_await NextFrame();
    events.push_back("resumed after the stop");
  }
  // Static because the engine creates the component from the scene file, and the test has no
  // instance to set before Start runs. Both switches must be set before the scene's first frame.
  static inline bool inFirstRun = false;
  static inline bool deactivate = false;
};

// Takes its part at Start; its operation uses it.
class PartUser : public Component {
 public:
  void Describe(Fields& f) override {
    // "no part" would show that the operation ran before Start had set the pointer.
    f.Operation("Use", [this] { events.push_back(part ? "used " + part->Name() : "no part"); });
  }
  // Needs at least one child, since front() on an empty list is undefined.
  void Start() override { part = Object().Children().front(); }
  SceneObject* part = nullptr;
};

// Asks for a scene every frame, as a faded-out screen does.
class Asker : public Component {
 public:
  // No test writes a scene called "Missing", so the load asked for here fails at the end of the
  // frame.
  void Update() override { LoadScene("Missing"); }
};

class EngineTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, but the event list is global and would carry
  // over. Classes are registered here because a scene naming an unregistered type does not load.
  void SetUp() override {
    events.clear();
    h.Registry().Register<Recorder>("Recorder");
    h.Registry().Register<Timeline>("Timeline");
    h.Registry().Register<SceneSwitcher>("SceneSwitcher");
    h.Registry().Register<Spawner>("Spawner");
    h.Registry().Register<Linked>("Linked");
    h.Registry().Register<SelfStopper>("SelfStopper");
    h.Registry().Register<PartUser>("PartUser");
    h.Registry().Register<Asker>("Asker");
  }
  // Keeps the order of the events. rfind with position 0 matches at the start of the string alone,
  // so "R.Set" takes in both R.SetLevel and R.SetName but no event that merely contains it.
  std::vector<std::string> EventsOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  EngineHarness h;
};

TEST_F(EngineTest, FrameRunsStartPhysicsUpdateInSceneOrderAndSkipsInactive) {
  // C is switched on by A during the frame, while D stays off and must leave no event at all.
  h.WriteScene("S", R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder", "fields": {"wake": "C"}}]},
    {"name": "B", "components": [{"type": "Recorder"}]},
    {"name": "C", "active": false, "components": [{"type": "Recorder"}]},
    {"name": "D", "active": false, "components": [{"type": "Recorder"}]}]})");
  h.Start("S");
  h.E().Frame(0.02f);  // exactly one physics step
  EXPECT_EQ(events, (std::vector<std::string>{
                        "A.Start@1", "B.Start@1", "C.Start@1",  // C woken by A's Start
                        "A.Fixed@1", "B.Fixed@1", "C.Fixed@1",
                        "A.Update@1", "B.Update@1", "C.Update@1"}));
  events.clear();
  h.E().Frame(0.01f);  // not enough for a step: no FixedUpdate, and no second Start
  EXPECT_EQ(events, (std::vector<std::string>{"A.Update@2", "B.Update@2", "C.Update@2"}));
}

// A frame of 1/60 s is shorter than the 0.02 s step, so the remainder must be carried over. The
// time owed stays below 0.02 + 0.0167 s, hence at most one step a frame: 50 of the 60 frames run
// one and ten run none.
TEST_F(EngineTest, PhysicsStepsFollowTheFrameTimeOwed) {
  h.WriteScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  h.Start("S");
  h.Frames(60, 1.0f / 60.0f);
  EXPECT_EQ(EventsOf("A.Fixed").size(), 50u);  // 1 s of 0.02 s steps
}

TEST_F(EngineTest, SequencesWaitFramesAndSecondsAndDieWithTheirObject) {
  h.WriteScene("S", R"({"objects": [{"name": "T", "components": [{"type": "Timeline"}]}]})");
  h.Start("S");
  h.Frames(40, 0.1f);
  // begin runs inside Start (frame 1); next frame 2; 0.5 s after frame 2 is frame 7; a zero
  // wait still yields a frame.
  EXPECT_EQ(events, (std::vector<std::string>{"begin@1", "next@2", "waited@7", "zero@8"}));

  events.clear();
  EngineHarness other;
  other.Registry().Register<Timeline>("Timeline");
  other.WriteScene("S", R"({"objects": [{"name": "T", "components": [{"type": "Timeline"}]}]})");
  other.Start("S");
  other.Frames(3, 0.1f);
  // Frame 3 has passed and the sequence is in its 0.5 s wait, due in frame 7. The object is off
  // for frames 4 to 6 and on again for ten more, yet "waited" never comes: deactivating ended the
  // sequence, and activating again neither resumes it nor runs Start a second time.
  other.E().Find("T")->SetActive(false);
  other.Frames(3, 0.1f);
  other.E().Find("T")->SetActive(true);
  other.Frames(10, 0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"begin@1", "next@2"}));
}

TEST_F(EngineTest, ASequenceThatStopsItselfGoesOnToItsWaitAndIsFreedThere) {
  h.WriteScene("S", R"({"objects": [{"name": "T", "components": [{"type": "SelfStopper"}]}]})");
  for (bool firstRun : {true, false}) {
    for (bool deactivate : {true, false}) {
      SCOPED_TRACE(std::string(firstRun ? "first run, " : "later, ") +
                   (deactivate ? "deactivates" : "stops all"));
      SelfStopper::inFirstRun = firstRun;
      SelfStopper::deactivate = deactivate;
      events.clear();
      h.Start("S");
      // Three frames cover both moments of stopping: frame 1 when it happens in the first run,
      // frame 2 when it follows the wait.
      h.Frames(3);
      // Matters where the sequence deactivated its own object: switching it on again must not
      // bring the ended sequence back. In the other cases the object is still active.
      h.E().Find("T")->SetActive(true);
      h.Frames(3);
      // The frame outlives the code that runs after the stop, and nothing resumes it.
      EXPECT_EQ(events, (std::vector<std::string>{"went on", "frame freed"}));
    }
  }
}

// The child is called Part in one scene and Other in the next, so the event shows which scene
// answered the tap. A tap handled ahead of Start would give "no part".
TEST_F(EngineTest, ATapInAScenesFirstFrameReachesStartedComponents) {
  h.WriteScene("S", R"({"objects": [
    {"name": "User", "components": [{"type": "PartUser"}], "children": [{"name": "Part"}]},
    {"name": "Go", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]},
     "button": {"onClick": ["User/PartUser.Use"]}}]})");
  h.WriteScene("Next", R"({"objects": [
    {"name": "User", "components": [{"type": "PartUser"}], "children": [{"name": "Other"}]},
    {"name": "Go", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]},
     "button": {"onClick": ["User/PartUser.Use"]}}]})");
  h.Start("S");
  Input& in = h.E().GetInput();
  in.Press({540, 960});  // pressed and released before the first frame
  in.Release({540, 960});
  h.Frames(1);
  // The load happens at the end of the next frame. After it the new objects exist but have not
  // been started, the same state as before the very first frame.
  h.E().LoadScene("Next");
  h.Frames(1);
  in.Press({540, 960});  // and in the first frame after a deferred load
  in.Release({540, 960});
  h.Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"used Part", "used Other"}));
}

TEST_F(EngineTest, AFailedDeferredLoadIsLoggedOnceAndGoesBackToTheFirstScene) {
  h.WriteScene("Home", R"({"objects": [{"name": "H", "components": [{"type": "Recorder"}]}]})");
  h.WriteScene("Play", R"({"objects": [{"name": "A", "components": [{"type": "Asker"}]}]})");
  h.Start("Home");
  h.E().LoadScene("Play");
  // Frame 1 updates Home and then loads Play, frame 2 fails to load Missing and returns, and
  // frames 3 to 240 update Home: 1 + 238 = 239 updates. The two frames below add one more before
  // Play loads again, which makes the 240 expected at the end.
  h.Frames(240);  // back home after one failure, then again from every new visit to Play
  h.E().LoadScene("Play");
  h.Frames(2);
  EXPECT_EQ(h.E().ActiveSceneName(), "Home");
  // The failed loads leave no entry of their own; they show only as the return to Home.
  EXPECT_EQ(h.E().Loads(), (std::vector<std::string>{"Home", "Play", "Home", "Play", "Home"}));
  // The load fails twice, in frames 2 and 242, but the log keeps a single line naming the scene.
  int failures = 0;
  for (const std::string& line : h.E().GetLog().Lines())
    if (line.find("Missing") != std::string::npos) ++failures;
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(EventsOf("H.Update").size(), 240u);  // Home runs on: it is playable
}

TEST_F(EngineTest, PhysicsCatchesUpAtMostTwentyFiveStepsAndDropsTheRest) {
  h.WriteScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
  h.Start("S");
  // The cases share one engine, so their order matters. The 1.0 s frame is worth 50 steps and runs
  // 25; were the other 25 still owed, the 0.02 s frame after it would run 25 as well instead of 1.
  struct Case {
    float frame;
    size_t steps;
  };
  // A stalled frame runs 25 steps, and the time past them is not owed to the next frame.
  for (const Case c : {Case{0.5f, 25}, Case{1.0f, 25}, Case{0.02f, 1}, Case{3.0f, 25},
                       Case{0.04f, 2}}) {
    events.clear();
    h.E().Frame(c.frame);
    EXPECT_EQ(EventsOf("A.Fixed").size(), c.steps) << "a frame of " << c.frame << " s";
  }
}

TEST_F(EngineTest, SceneLoadIsDeferredToTheEndOfTheFrameAndKeepAliveSurvives) {
  h.WriteScene("A", R"({"objects": [
    {"name": "Switch", "components": [{"type": "SceneSwitcher", "fields": {"keep": "Keeper"}}]},
    {"name": "Keeper", "components": [{"type": "Recorder"}]},
    {"name": "After", "components": [{"type": "Recorder"}]}]})");
  h.WriteScene("B", R"({"objects": [{"name": "Fresh", "components": [{"type": "Recorder"}]}]})");
  h.Start("A");
  h.Frames(3, 0.01f);
  // Frame 2 goes on after the request; frame 3 runs scene B with the kept object first.
  EXPECT_EQ(EventsOf("After.Update"), (std::vector<std::string>{"After.Update@1", "After.Update@2"}));
  // A single Start over the whole run: the kept object moves into B as it is and is not started
  // again.
  EXPECT_EQ(EventsOf("Keeper.Start"), (std::vector<std::string>{"Keeper.Start@1"}));
  EXPECT_EQ(EventsOf("Keeper.Update").back(), "Keeper.Update@3");
  EXPECT_EQ(EventsOf("Fresh.Start"), (std::vector<std::string>{"Fresh.Start@3"}));
  EXPECT_EQ(h.E().ActiveSceneName(), "B");
  EXPECT_EQ(h.E().Loads(), (std::vector<std::string>{"A", "B"}));
  // Objects that were not kept go with scene A, while Keeper is found although B does not declare
  // it.
  EXPECT_EQ(h.E().Find("After"), nullptr);
  EXPECT_NE(h.E().Find("Keeper"), nullptr);
}

TEST_F(EngineTest, CopiesOfTemplatesRunAndPointAtTheirOwnParts) {
  h.WriteScene("S", R"({"objects": [
    {"name": "Spawn", "components": [{"type": "Spawner", "fields": {"prefab": "Thing"}}]},
    {"name": "Anchor", "tag": "Home"},
    {"name": "Thing", "template": true, "tag": "Home",
     "components": [{"type": "Recorder"}, {"type": "Linked", "fields": {"part": "Arm", "outside": "Anchor"}}],
     "children": [{"name": "Arm", "position": [0.5, 0]}]}]})");
  h.Start("S");
  h.Frames(2);
  EXPECT_EQ(EventsOf("Thing.Start").size(), 2u);  // the copies, never the template
  // Anchor, the template and its two copies carry this tag, and three are found because the
  // template is left out. The order is Anchor first, then the copies as they were spawned, which
  // the indexes below rely on.
  auto homes = h.E().FindAllWithTag("Home");
  ASSERT_EQ(homes.size(), 3u);
  for (SceneObject* copy : {homes[1], homes[2]}) {
    auto* linked = copy->GetComponent<Linked>();
    ASSERT_NE(linked, nullptr);
    // The reference named the template's Arm. In a copy it must lead to the copy's own Arm,
    // otherwise every copy would move the template's part.
    EXPECT_EQ(linked->part->Parent(), copy);
    EXPECT_EQ(linked->outside, homes[0]);
  }
  EXPECT_EQ(homes[2]->Position(), (Vector2{3, 4}));
  // The child keeps its local offset of (0.5, 0), so under a copy at (3, 4) it stands at (3.5, 4).
  EXPECT_EQ(homes[2]->Children()[0]->Position(), (Vector2{3.5f, 4}));

  // A copy of a copy, and of a placed object, are made the same way.
  SceneObject& again = h.E().Instantiate(*homes[2], {9, 9});
  EXPECT_EQ(again.GetComponent<Linked>()->part->Parent(), &again);
  EXPECT_EQ(h.E().Instantiate(*homes[0], {0, 1}).Tag(), "Home");
  // The new copy gets its Start in the next frame, raising the count from two to three. The copy
  // of Anchor has no Recorder and adds nothing.
  h.Frames(1);
  EXPECT_EQ(EventsOf("Thing.Start").size(), 3u);
}

TEST_F(EngineTest, IncludedFilesMayIncludeOthersAndEachIsReadOnce) {
  // The included objects carry no "template" mark, yet "prefab" accepts them and the originals do
  // not turn up in the tag lookups.
  h.WriteScene("templates/enemy", R"({"include": ["templates/shared.json"], "objects": [
    {"name": "Enemy", "tag": "Foe", "components": [{"type": "Spawner", "fields": {"prefab": "Spark"}}]}]})");
  h.WriteScene("templates/shared", R"({"objects": [{"name": "Spark", "tag": "Spark"}]})");
  h.WriteScene("S", R"({"include": ["templates/enemy.json", "templates/shared.json"], "objects": [
    {"name": "Spawn", "components": [{"type": "Spawner", "fields": {"prefab": "Enemy"}}]}]})");
  h.Start("S");
  h.Frames(1);
  // Two enemies come from the scene's spawner, and each of them spawns two sparks, so four in all.
  // One frame is enough, as objects made during Start get their own Start in that same frame.
  EXPECT_EQ(h.E().FindAllWithTag("Foe").size(), 2u);
  EXPECT_EQ(h.E().FindAllWithTag("Spark").size(), 4u);  // one template "Spark", not two
}

TEST_F(EngineTest, LookupsByTagSeeActiveObjectsAndByNameOrPath) {
  h.WriteScene("S", R"({"objects": [
    {"name": "Root", "children": [{"name": "Leaf", "tag": "T"}]},
    {"name": "Other", "active": false, "tag": "T", "children": [{"name": "Leaf"}]}]})");
  h.Start("S");
  EXPECT_EQ(h.E().FindWithTag("T"), h.E().Find("Root/Leaf"));
  // Other has the same tag but is inactive, so the tag lookup passes it over. The lookup by path
  // below still reaches inside it.
  EXPECT_EQ(h.E().FindAllWithTag("T").size(), 1u);
  EXPECT_EQ(h.E().Find("Other/Leaf")->Parent(), h.E().Find("Other"));
  EXPECT_EQ(h.E().Find("Other/Root"), nullptr);
  h.E().Find("Root")->SetActive(false);
  // Leaf itself is still switched on. The lookup goes by the whole chain of parents, and Root is
  // off.
  EXPECT_EQ(h.E().FindWithTag("T"), nullptr);
  EXPECT_FALSE(h.E().Find("Root/Leaf")->ActiveInHierarchy());
  EXPECT_TRUE(h.E().Find("Root/Leaf")->ActiveSelf());

  // New tags and names are found at once.
  SceneObject* leaf = h.E().Find("Root/Leaf");
  h.E().Find("Root")->SetActive(true);
  leaf->SetTag("U");
  EXPECT_EQ(h.E().FindWithTag("T"), nullptr);
  EXPECT_EQ(h.E().FindWithTag("U"), leaf);
  // Once the first Leaf has a new name, the plain name "Leaf" leads to the one under Other, which
  // is inactive: lookups by name do not ask for activity.
  leaf->SetName("Renamed");
  EXPECT_EQ(h.E().Find("Root/Renamed"), leaf);
  EXPECT_EQ(h.E().Find("Leaf"), h.E().Find("Other/Leaf"));
}

TEST_F(EngineTest, DestroyDeactivatesAtOnceAndFreesTheSubtreeAtTheEndOfTheFrame) {
  h.WriteScene("S", R"({"objects": [
    {"name": "Spawn", "components": [{"type": "Spawner", "fields": {"prefab": "Thing"}}]},
    {"name": "Thing", "template": true, "tag": "Home", "components": [{"type": "Recorder"}],
     "children": [{"name": "Arm", "tag": "Arm"}]}]})");
  h.Start("S");
  h.Frames(1);
  const size_t before = h.E().AllObjects().size();
  auto copies = h.E().FindAllWithTag("Home");
  ASSERT_EQ(copies.size(), 2u);
  // Kept as a number because the object is freed at the end of the next frame. After that its
  // pointer must not be followed, and the id is the way to ask for it.
  const int id = copies[0]->Id();
  h.E().Destroy(*copies[0]);
  // This child is already going with its parent. The second request must neither free it twice nor
  // count it twice.
  h.E().Destroy(*copies[0]->Children()[0]);  // inside what goes already
  h.E().Destroy(*copies[1]->Children()[0]);
  EXPECT_FALSE(copies[0]->ActiveInHierarchy());
  EXPECT_EQ(h.E().FindById(id), copies[0]);  // still there for the rest of the frame
  events.clear();
  h.Frames(1);
  EXPECT_EQ(h.E().FindById(id), nullptr);
  // Three objects go: the first copy, its Arm, and the Arm of the second copy.
  EXPECT_EQ(h.E().AllObjects().size(), before - 3);
  EXPECT_EQ(h.E().FindAllWithTag("Home"), (std::vector<SceneObject*>{copies[1]}));
  EXPECT_EQ(h.E().FindWithTag("Arm"), nullptr);
  EXPECT_TRUE(copies[1]->Children().empty());
  EXPECT_EQ(events, (std::vector<std::string>{"Thing.Fixed@2", "Thing.Update@2"}));  // one copy
}

TEST_F(EngineTest, AControlKeptAliveNeverCallsIntoTheSceneThatWent) {
  h.WriteScene("A", R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Go", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]},
     "button": {"onClick": ["Target/Recorder.Ping"]}}]})");
  h.WriteScene("B", R"({"objects": []})");
  h.Start("A");
  // Keeps the button but not the object its onClick names, so after the change of scene the
  // button's link leads to something that no longer exists.
  h.E().KeepAlive(*h.E().Find("Go"));
  h.E().LoadScene("B");
  h.Frames(1);
  h.E().GetInput().Press({540, 960});
  h.E().GetInput().Release({540, 960});
  try {
    // The frame that handles the tap must throw out of Frames with a clear message, not call into
    // the freed Recorder.
    h.Frames(1);
    ADD_FAILURE() << "the tap ran";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("the object is gone"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(EventsOf("Target.Ping").empty());
}

TEST_F(EngineTest, DeepHierarchiesAreWalkedWithoutRecursion) {
  // Deep enough that a walk recursing once per level overflows the stack.
  constexpr int kDepth = 200000;
  h.WriteScene("S", R"({"objects": [{"name": "Top"}]})");
  h.Start("S");
  // The test owns these objects, not the scene; the engine's tree only links to them. The ids are
  // negative and distinct.
  std::vector<std::unique_ptr<SceneObject>> chain;
  for (int i = 0; i < kDepth; ++i) chain.push_back(std::make_unique<SceneObject>(-1 - i, "n"));
  // Linked from the bottom up, so that each link is made to a root.
  for (int i = kDepth - 1; i > 0; --i) chain[i]->SetParent(chain[i - 1].get(), false);
  for (auto& o : chain) o->SetEngine(&h.E());
  SceneObject& top = *h.E().Find("Top");
  chain[0]->SetParent(&top, false);
  chain[0]->SetLocalPosition({0, 1});
  SceneObject& leaf = *chain.back();

  std::string path = "Top";
  for (int i = 0; i < kDepth; ++i) path += "/n";
  EXPECT_EQ(leaf.Path(), path);
  EXPECT_TRUE(leaf.HasPath(path));
  // Cutting "Top/" off the front leaves a path that does not begin at the root, and HasPath
  // accepts the full path alone.
  EXPECT_FALSE(leaf.HasPath(path.substr(4)));
  top.SetPosition({2, 0});
  // Top gives (2, 0) and the first link (0, 1); the other links have no offset, so the sum is (2,
  // 1) however deep the leaf is.
  EXPECT_EQ(leaf.Position(), (Vector2{2, 1}));
  top.SetActive(false);
  EXPECT_FALSE(leaf.ActiveInHierarchy());
  top.SetActive(true);
  EXPECT_TRUE(leaf.ActiveInHierarchy());
  // Every link is called "n", so the search needs a name of its own to be forced down to the last
  // level.
  leaf.SetName("leaf");
  EXPECT_EQ(top.FindChild("leaf"), &leaf);
  // The subtree counts its own root, hence one more than the links.
  EXPECT_EQ(top.Subtree().size(), static_cast<size_t>(kDepth) + 1);
  // Must come before chain is destroyed at the end of the test, or Top would keep a pointer to a
  // freed child.
  chain[0]->SetParent(nullptr);
}

TEST_F(EngineTest, TransformsComposeThroughParents) {
  h.WriteScene("S", R"({"objects": [
    {"name": "P", "position": [2, 3], "scale": [2, 2], "children": [{"name": "C", "position": [1, -1]}]},
    {"name": "Q", "position": [10, 0]}]})");
  h.Start("S");
  SceneObject* c = h.E().Find("C");
  // The parent's scale applies to the child's offset: 2 + 2 * 1 = 4 and 3 + 2 * -1 = 1.
  EXPECT_EQ(c->Position(), (Vector2{4, 1}));
  c->SetParent(h.E().Find("Q"));  // keeps its world position
  EXPECT_EQ(c->Position(), (Vector2{4, 1}));
  // Q is at (10, 0) with no scale, so keeping the world position (4, 1) takes a local one of (4 -
  // 10, 1 - 0) = (-6, 1).
  EXPECT_EQ(c->LocalPosition(), (Vector2{-6, 1}));
  h.E().Find("Q")->SetPosition({0, 0});
  EXPECT_EQ(c->Position(), (Vector2{-6, 1}));
}

// One broken scene and the words its error must contain. A null json means that no scene file is
// written at all. The includes have a default, so rows without included files can leave them out.
struct BrokenScene {
  const char* what;
  const char* json;
  std::vector<const char*> mentions;
  std::vector<std::pair<const char*, const char*>> includes = {};  // name, text
};
// GoogleTest finds this by argument-dependent lookup and prints the row's description for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const BrokenScene& c, std::ostream* out) { *out << c.what; }

// Objects nested `levels` deep, the innermost with a body.
std::string NestedScene(int levels) {
  // Both halves grow together. For two levels, open holds two unfinished objects and close is
  // "]}]}"; as the closing pieces are all alike, their order does not matter.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"name": "N", "children": [)";
    close += "]}";
  }
  return R"({"objects": [)" + open + R"({"name": "Leaf", "body": {}})" + close + "]}";
}
// Has static storage because its row below keeps no more than the c_str() pointer.
const std::string kTooDeep = NestedScene(10000);

class EngineLoadErrorTest : public ::testing::TestWithParam<BrokenScene> {};

TEST_P(EngineLoadErrorTest, NamesSceneObjectAndField) {
  EngineHarness h;
  // The rows may use these two classes; any other type in them counts as unknown.
  h.Registry().Register<Recorder>("Recorder");
  h.Registry().Register<Spawner>("Spawner");
  if (GetParam().json) h.WriteScene("Broken", GetParam().json);
  for (const auto& [name, text] : GetParam().includes) h.WriteScene(name, text);
  // Catches LoadError alone. An exception of another type escapes and fails the test, so the type
  // of the error is checked along with its text.
  try {
    h.Start("Broken");
    FAIL() << "loaded a broken scene: " << GetParam().what;
  } catch (const LoadError& e) {
    for (const char* m : GetParam().mentions)
      EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what() << " lacks " << m;
  }
}

// Each row has one fault. Three are about size: 1e300 does not fit a float, -1e30 fits but lies
// too far out, and under a parent scaled by 1e5 a modest 100 becomes 1e7, so the limit applies to
// the world position. The stray comma of the bad JSON is on the second line of the text, hence
// "Broken.json:2:". In the cycle the message lists the chain of includes up to the repeated file.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineLoadErrorTest,
    ::testing::Values(
        BrokenScene{"unknown class", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                    {"scene 'Broken'", "object 'A'", "type", "Nope"}},
        BrokenScene{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"wkae": "A"}}]}]})",
                    {"scene 'Broken'", "object 'A'", "wkae"}},
        BrokenScene{"missing object", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"wake": "Ghost"}}]}]})",
                    {"object 'A'", "wake", "Ghost"}},
        BrokenScene{"not a template", R"({"objects": [{"name": "A", "components": [{"type": "Spawner", "fields": {"prefab": "A"}}]}]})",
                    {"object 'A'", "prefab", "template"}},
        BrokenScene{"wrong kind", R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"wake": 3}}]}]})",
                    {"object 'A'", "wake"}},
        BrokenScene{"bad part value", R"({"objects": [{"name": "P", "children": [{"name": "A", "text": {"value": 5}, "rect": {}}]}]})",
                    {"object 'P/A'", "text.value"}},
        BrokenScene{"unknown part", R"({"objects": [{"name": "A", "sprtie": {}}]})", {"object 'A'", "sprtie"}},
        BrokenScene{"missing asset", R"({"objects": [{"name": "A", "sprite": {"image": "nothing:here"}}]})",
                    {"object 'A'", "sprite.image", "nothing"}},
        BrokenScene{"no operation", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]},
                      {"name": "B", "rect": {}, "button": {"onClick": ["A/Recorder.Pong"]}}]})",
                    {"object 'B'", "button.onClick", "Pong"}},
        BrokenScene{"ambiguous name", R"({"objects": [{"name": "X"}, {"name": "X"},
                      {"name": "A", "components": [{"type": "Recorder", "fields": {"wake": "X"}}]}]})",
                    {"object 'A'", "wake", "several"}},
        BrokenScene{"bad json", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", {"scene 'Broken'", "Broken.json:2:"}},
        BrokenScene{"no file", nullptr, {"scene 'Broken'"}},
        BrokenScene{"nested too deep", kTooDeep.c_str(), {"scene 'Broken'", "object 'N/N/N", "children", "100 levels"}},
        BrokenScene{"position beyond a float", R"({"objects": [{"name": "A", "position": [1e300, 0], "body": {}}]})",
                    {"object 'A'", "position", "too large"}},
        BrokenScene{"position far away", R"({"objects": [{"name": "A", "position": [0, -1e30], "body": {}}]})",
                    {"object 'A'", "position", "farther"}},
        BrokenScene{"far through the parents scale", R"({"objects": [{"name": "P", "scale": [1e5, 1e5],
                      "children": [{"name": "C", "position": [100, 0], "body": {}}]}]})",
                    {"object 'P/C'", "position", "farther"}},
        BrokenScene{"box far off its object", R"({"objects": [{"name": "A", "body": {}, "box": {"offset": [1e7, 0]}}]})",
                    {"object 'A'", "box.offset", "farther"}},
        BrokenScene{"no objects", R"({"gravity": [0, -9.8]})", {"scene 'Broken'", "objects", "missing"}},
        BrokenScene{"included file without objects", R"({"include": ["t/a.json"], "objects": []})",
                    {"include 't/a.json'", "objects", "missing"}, {{"t/a", R"({"include": []})"}}},
        BrokenScene{"unknown key in an included file", R"({"include": ["t/a.json"], "objects": []})",
                    {"include 't/a.json'", "gravity", "unknown"}, {{"t/a", R"({"gravity": [0, 1], "objects": []})"}}},
        BrokenScene{"include cycle", R"({"include": ["t/a.json"], "objects": []})",
                    {"include 't/a.json', include 't/b.json', include 't/a.json'", "includes itself"},
                    {{"t/a", R"({"include": ["t/b.json"], "objects": []})"},
                     {"t/b", R"({"include": ["t/a.json"], "objects": []})"}}},
        BrokenScene{"broken object in a nested include", R"({"include": ["t/a.json"], "objects": []})",
                    {"scene 'Broken', include 't/a.json', include 't/b.json', object 'Bad'", "sprtie"},
                    {{"t/a", R"({"include": ["t/b.json"], "objects": []})"},
                     {"t/b", R"({"objects": [{"name": "Bad", "sprtie": {}}]})"}}}),
    CaseName());

TEST_F(EngineTest, ControlsRunTheirOperationsFromScreenTaps) {
  h.WriteScene("S", R"({"objects": [
    {"name": "Target", "components": [{"type": "Recorder"}]},
    {"name": "Go", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]},
     "button": {"onClick": ["Target/Recorder.Ping"]}},
    {"name": "Level", "rect": {"anchor": [0.5, 0.25], "size": [1000, 50]},
     "slider": {"min": 0, "max": 1, "value": 0, "onValueChanged": ["Target/Recorder.SetLevel"]}},
    {"name": "Name", "rect": {"anchor": [0.5, 0.75], "size": [600, 100]},
     "input": {"characterLimit": 3, "onValueChanged": ["Target/Recorder.SetName"], "onEndEdit": ["Target/Recorder.SetName"]}}]})");
  h.Start("S");
  Input& in = h.E().GetInput();
  // Press and release fall in separate frames, so a tap takes two and the frame numbers expected
  // below follow: the first tap releases in frame 2, the slider's tap takes frames 7 and 8, the
  // field's 9 and 10.
  auto tap = [&](Vector2 down, Vector2 up) {
    in.Press(down);
    h.Frames(1);
    in.Release(up);
    h.Frames(1);
  };
  events.clear();
  tap({540, 960}, {560, 970});  // inside the button: runs
  tap({540, 960}, {540, 1200}); // released off the button: nothing
  tap({10, 10}, {10, 10});      // nothing there
  EXPECT_EQ(EventsOf("Target.Ping"), (std::vector<std::string>{"Target.Ping@2"}));

  // The slider is 1000 wide around x = 540, so it begins at 40. The handle's centre stays 25 away
  // from both ends, which leaves 950 to travel: 65 + 712.5 = 777.5.
  tap({777.5f, 480}, {777.5f, 480});  // three quarters of the handle's way (40 + 25 + 0.75 * 950)
  // One call, not two: the release at the same spot does not change the value again.
  ASSERT_EQ(EventsOf("Target.SetLevel").size(), 1u);
  EXPECT_FLOAT_EQ(h.E().Find("Level")->GetPart<Slider>()->Value(), 0.75f);

  tap({540, 1440}, {540, 1440});
  ASSERT_EQ(h.E().FocusedField(), h.E().Find("Name"));
  h.E().Find("Name")->GetPart<InputField>()->Type("名無しさん");  // cut to three characters
  tap({10, 10}, {10, 10});                             // a press elsewhere ends the edit
  // The same text arrives twice, from onValueChanged when typed after frame 10 and from onEndEdit
  // at the press in frame 11. The limit counts characters, not UTF-8 bytes: three of them take
  // nine bytes.
  EXPECT_EQ(EventsOf("Target.SetName"),
            (std::vector<std::string>{"Target.SetName 名無し@10", "Target.SetName 名無し@11"}));
}

TEST_F(EngineTest, CallFindsTheSingleInstanceAndPassesItsArgument) {
  h.WriteScene("S", R"({"objects": [{"name": "R", "components": [{"type": "Recorder"}]}]})");
  h.Start("S");
  // Names the class but no object, which works because the scene has exactly one Recorder. No
  // frame has run, so the events carry @0, and std::to_string writes the float with six decimals.
  h.E().Call("Recorder", "SetLevel", 0.5f);
  h.E().Call("Recorder", "SetName", std::string("ウサギ"));
  EXPECT_EQ(EventsOf("R.Set"), (std::vector<std::string>{"R.SetLevel 0.500000@0", "R.SetName ウサギ@0"}));
  EXPECT_EQ(h.E().FindOperation("Recorder", "SetLevel").kind, OperationInfo::ArgKind::Float);
  // An unknown operation and a class without an instance both throw, so a misspelt name cannot
  // pass unnoticed.
  EXPECT_THROW(h.E().Call("Recorder", "Nope"), std::runtime_error);
  EXPECT_THROW(h.E().Call("Ghost", "Ping", ""), std::runtime_error);
}

TEST_F(EngineTest, AnimatorFollowsParametersAndCountsTriggers) {
  h.WriteScene("S", R"({"objects": [{"name": "H", "sprite": {"image": "hopper:idle"},
                                     "animator": {"controller": "hopper"}}]})");
  h.Start("S");
  SceneObject* o = h.E().Find("H");
  h.Frames(1);
  EXPECT_EQ(o->GetPart<Sprite>()->Image(), "hopper:idle");
  // The jump is set up with both the parameter and the trigger in place before the frame that
  // evaluates them.
  o->GetPart<Animator>()->SetBool("Grounded", false);
  o->GetPart<Animator>()->SetTrigger("Jump");
  h.Frames(1);
  EXPECT_EQ(o->GetPart<Sprite>()->Image(), "hopper:jump");
  o->GetPart<Animator>()->SetBool("Grounded", true);
  h.Frames(1);
  EXPECT_EQ(o->GetPart<Animator>()->State(), "Idle");
  o->GetPart<Animator>()->SetTrigger("Hurt");
  h.Frames(1);
  EXPECT_EQ(o->GetPart<Sprite>()->Image(), "hopper:hurt");
  h.Frames(30);  // a non-looping state leaves at its end
  EXPECT_EQ(o->GetPart<Animator>()->State(), "Idle");
  // The counts remain after the trigger has done its work and the state has moved on, so a test
  // can ask later how often one was set.
  EXPECT_EQ(o->GetPart<Animator>()->TriggerCounts().at("Jump"), 1);
  EXPECT_EQ(o->GetPart<Animator>()->TriggerCounts().at("Hurt"), 1);
  // A trigger the controller does not have is an error, not a silent no-op.
  EXPECT_THROW(o->GetPart<Animator>()->SetTrigger("Fly"), std::runtime_error);
}

}  // namespace
}  // namespace sky::test
