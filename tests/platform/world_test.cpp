/*
 * Drives small worlds frame by frame and checks the order and timing of creation, first-frame,
 * per-frame, late and physics steps, along with delayed calls, routines, tweens, cloning,
 * suspension and destruction. The tests attach tiny recording components, advance with step() and
 * compare the recorded strings, times or counts with what the frame order demands. Where timing
 * matters the world gets a fixed frame length, so seconds turn into known frame counts. Some
 * components read static pointers to a test's own objects; these are set before the hooks that use
 * them run and cleared before the test ends.
 */
#include "platform/world.h"

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/registry.h"
#include "support/scratch_folder.h"

using namespace engine;

namespace {

// Records every hook call into a shared journal as "name:hook".
struct Journal {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
};

class Probe : public Component {
 public:
  static inline Journal* defaultJournal = nullptr;
  // Read when the component is constructed. The world constructs clones itself, so this is how a
  // cloned probe finds a journal. The hooks use the pointer unchecked, so it must be set before
  // the creation step.
  Journal* journal = defaultJournal;
  int order = 0;
  std::string label;
  int creationOrder() const override { return order; }
  void onCreate() override { journal->add(label + ":create"); }
  void onFirstFrame() override { journal->add(label + ":first"); }
  void onFrame() override { journal->add(label + ":frame"); }
  void onLateFrame() override { journal->add(label + ":late"); }
  void onPhysicsStep() override { journal->add(label + ":physics"); }
  void onSuspend() override { journal->add(label + ":suspend"); }
};

// Attaches a ready-made probe instead of calling addComponent, because on an active object the
// creation step runs during the attach and already writes the label to the journal.
Probe& addProbe(GameObject& o, Journal& j, std::string label, int order = 0) {
  // Fields are set before attaching so the creation step sees them.
  auto p = std::make_unique<Probe>();
  p->journal = &j;
  p->label = std::move(label);
  p->order = order;
  return static_cast<Probe&>(o.attach(std::move(p)));
}

// Fixes the length of a step() without an argument at 1/60 s, so 0.5 s is 30 frames whatever the
// speed of the machine.
WorldConfig headless() {
  WorldConfig c;
  c.frameDuration = 1.0f / 60.0f;
  return c;
}

}  // namespace

TEST(Scene, world_position_follows_parents_and_reparenting_keeps_it) {
  World w(headless());
  GameObject& a = w.createObject("A");
  GameObject& b = w.createObject("B", &a);
  a.setLocalPosition({1, 2, 3});
  // A quarter turn about y carries the local +z axis onto +x, so B's offset (0, 0, 1) becomes (1,
  // 0, 0) and B ends at (2, 2, 3).
  a.setLocalEulerAngles({0, 90, 0});
  b.setLocalPosition({0, 0, 1});
  EXPECT_NEAR(b.position().x, 2.0f, 1e-5f);
  EXPECT_NEAR(b.position().z, 3.0f, 1e-5f);
  const glm::vec3 before = b.position();
  // Detaching has to rewrite the local transform: B's local position was (0, 0, 1), and as a root
  // it must hold the old world position instead.
  b.setParent(nullptr);
  EXPECT_NEAR(glm::distance(b.position(), before), 0.0f, 1e-5f);
  EXPECT_EQ(w.find("B"), &b);
  EXPECT_EQ(b.path(), "B");
  b.setParent(&a);
  EXPECT_EQ(w.find("A/B"), &b);
  EXPECT_EQ(a.child(0), &b);
}

TEST(Scene, look_at_points_forward_at_target) {
  World w(headless());
  GameObject& a = w.createObject("A");
  a.setPosition({1, 0, 1});
  a.lookAt({1, 0, 5});
  EXPECT_NEAR(glm::distance(a.forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
  // From (1, 0, 1) this target lies straight along -x at the same height, so forward turns to -x
  // while up must stay +y, without roll.
  a.lookAt({-3, 0, 1});
  EXPECT_NEAR(glm::distance(a.forward(), glm::vec3(-1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(a.up(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST(Lifecycle, creation_runs_by_order_then_hierarchy_before_any_first_frame) {
  World w(headless());
  Journal j;
  // Objects below the template shelf do not run, so attaching the three probes writes nothing and
  // the journal holds only what the clone does.
  GameObject& shelfRoot = w.createObject("T", &w.templateShelf());
  GameObject& child = w.createObject("C", &shelfRoot);
  // Cloning copies registered fields only, like level data would set them.
  w.registry().add<Probe>("Probe").field("label", &Probe::label).field("order", &Probe::order);
  addProbe(shelfRoot, j, "late0", 0);
  addProbe(child, j, "early", -100);
  addProbe(child, j, "mid", -2);
  // The journal pointer is not a registered field, so the clone does not take it over from the
  // template. The default must be in place while clone() constructs the copies and runs their
  // creation steps.
  Probe::defaultJournal = &j;
  w.clone(shelfRoot);
  Probe::defaultJournal = nullptr;
  // Lower orders come first across the whole cloned tree: -100 and -2 on the child run before 0 on
  // its parent, although the parent stands higher in the hierarchy.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"early:create", "mid:create", "late0:create"}));
  j.lines.clear();
  w.step();
  // Stops the test before the indexing below could read past the end. The same step also journals
  // per-frame work, so only the first three lines are compared.
  ASSERT_GE(j.lines.size(), 3u);
  // First-frame steps follow the creation order too.
  EXPECT_EQ(j.lines[0], "early:first");
  EXPECT_EQ(j.lines[1], "mid:first");
  EXPECT_EQ(j.lines[2], "late0:first");
}

TEST(Lifecycle, inactive_objects_are_created_on_first_activation_and_get_no_callbacks) {
  World w(headless());
  Journal j;
  GameObject& a = w.createObject("A");
  // Must come before the probe is attached; on an active object the creation step would run at
  // once and there would be nothing left to defer.
  a.setActive(false);
  addProbe(a, j, "p");
  w.step();
  EXPECT_TRUE(j.lines.empty());
  a.setActive(true);
  // Creation runs inside setActive itself, before another step, while the first-frame step still
  // waits for the next frame.
  EXPECT_EQ(j.lines, std::vector<std::string>{"p:create"});
  w.step();
  EXPECT_EQ(j.lines[1], "p:first");
  j.lines.clear();
  a.setActive(false);
  w.step();
  EXPECT_TRUE(j.lines.empty());
}

TEST(Lifecycle, suspend_reaches_every_created_component_then_flushes_the_store) {
  test_support::ScratchFolder scratch;
  WorldConfig c = headless();
  c.dataDir = scratch.path();
  World w(c);
  Journal j;
  GameObject& a = w.createObject("A");
  addProbe(a, j, "a");
  // Both objects are active when their probes are attached, so "off" counts as created and still
  // hears the suspend after it is switched off. "Never" is inactive before its probe arrives, is
  // not created, and so must stay silent.
  GameObject& off = w.createObject("Off", &a);
  addProbe(off, j, "off");
  w.step();
  off.setActive(false);
  GameObject& never = w.createObject("Never");
  never.setActive(false);
  addProbe(never, j, "never");
  j.lines.clear();
  // Leaves the store with an unsaved change; without it the check that the store is no longer
  // dirty would pass even if suspend() wrote nothing.
  w.prefs().setInt("k", 1);
  w.suspend();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:suspend", "off:suspend"}));
  EXPECT_FALSE(w.prefs().dirty());
}

TEST(Loop, physics_steps_come_from_the_accumulator_with_a_cap) {
  World w(headless());
  Journal j;
  addProbe(w.createObject("A"), j, "p");
  w.step(0.05f);  // first frame: 2 steps (0.04), 0.01 carried
  w.step(0.05f);  // 0.06 -> 3 steps
  int steps = 0;
  // Adds the result of the comparison, 1 for a physics line and 0 for another.
  for (auto& l : j.lines) steps += l == "p:physics";
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(w.physicsStepCount(), 5);
  // A third of a second holds 16 whole steps of 0.02 s (0.32 s), so the total goes from 5 to 21.
  // The empty frame after it must add none.
  w.step(5.0f);  // clamped to a third of a second: 16 steps at most, backlog dropped
  EXPECT_EQ(w.physicsStepCount(), 5 + 16);
  w.step(0.0f);
  EXPECT_EQ(w.physicsStepCount(), 21);
}

TEST(Loop, time_scale_zero_stops_physics_time_and_tweens_but_not_frames) {
  World w(headless());
  Journal j;
  addProbe(w.createObject("A"), j, "p");
  w.step();
  float v = 0.0f;
  // Linear easing makes a leak visible: at normal speed the ten frames below would bring v to
  // about 0.17 rather than leave it at 0.
  w.tweens().value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; }).setEase(Ease::Linear);
  w.setTimeScale(0.0f);
  const double t = w.time();
  j.lines.clear();
  for (int i = 0; i < 10; ++i) w.step();
  // Exact equality is meant here, since a scaled frame length of zero must leave the clock
  // unchanged to the last bit.
  EXPECT_EQ(w.time(), t);
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "p:physics"), 0);
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "p:frame"), 10);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(w.deltaTime(), 0.0f);
}

TEST(Scene, destroy_happens_at_end_of_frame_and_handles_notice) {
  World w(headless());
  GameObject& a = w.createObject("A");
  GameObject& b = w.createObject("B", &a);
  w.createObject("D");
  // The plain references a and b must not be used once the frame has ended; the handles can still
  // be asked, and the one to the child must empty along with its parent's.
  Ref<GameObject> ra(a), rb(b);
  EXPECT_EQ(w.objectCount(), 3u);
  w.destroy(a);
  EXPECT_TRUE(ra);  // still there until the frame ends
  w.step();
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rb);
  EXPECT_EQ(w.rootCount(), 1u);
  EXPECT_EQ(w.objectCount(), 1u);

  GameObject& c = w.createObject("C");
  Ref<GameObject> rc(c);
  // Half a second is 30 frames. After 29 the object must still exist (0.483 s); two more steps
  // follow so that rounding in the summed time cannot decide the result.
  w.destroy(c, 0.5f);
  for (int i = 0; i < 29; ++i) w.step();
  EXPECT_TRUE(rc);
  w.step();
  w.step();
  EXPECT_FALSE(rc);
}

namespace {

// Notes the game time at which each delayed call arrives. The action is bound by name in the
// constructor, so invoke() can find it as soon as the component exists.
class Caller : public Component {
 public:
  std::vector<double> calls;
  Caller() {
    bindAction("Ping", [this] { calls.push_back(world().time()); });
  }
};

// A coroutine keeps its reference parameters as references, so the world and the vector must
// outlive it. The test runs 60 frames, enough for both waits to finish before the vector goes.
engine::Routine countdown(World& w, std::vector<double>& out) {
  out.push_back(w.time());
  co_await WaitSeconds{0.5f};
  out.push_back(w.time());
  co_await WaitSeconds{0.0f};
  out.push_back(w.time());
}

}  // namespace

TEST(Scheduling, delayed_calls_and_routines_run_on_game_time) {
  World w(headless());
  GameObject& a = w.createObject("A");
  auto& c = a.addComponent<Caller>();
  c.invoke("Ping", 0.25f);
  // No action of this name is bound. The call must not disturb the others and has to leave a log
  // line with the name, which the last check looks for.
  c.invoke("Nope", 0.1f);
  std::vector<double> r;
  c.startRoutine(countdown(w, r));
  ASSERT_EQ(r.size(), 1u);  // ran up to the first wait at once
  for (int i = 0; i < 60; ++i) w.step();
  ASSERT_EQ(c.calls.size(), 1u);
  // A call runs in a whole frame, so it may come up to one frame off its due time; the small extra
  // term absorbs rounding.
  EXPECT_NEAR(c.calls[0], 0.25, 1.0 / 60 + 1e-6);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[1], 0.5, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(r[2] - r[1], 1.0 / 60, 1e-6);  // a zero wait is the next frame
  EXPECT_NE(w.log().lines().end(),
            std::find_if(w.log().lines().begin(), w.log().lines().end(),
                         [](const std::string& l) { return l.find("Nope") != std::string::npos; }));
}

namespace {

class WhereAmI : public Component {
 public:
  // Starts at a value the test does not place anything at, so a creation step that did not run
  // cannot pass for a right position.
  glm::vec3 seenAtCreation{-1.0f};
  void onCreate() override { seenAtCreation = gameObject().position(); }
};

}  // namespace

TEST(Scene, a_clone_placed_at_a_point_is_there_for_its_creation_step) {
  World w;
  w.registry().add<WhereAmI>("WhereAmI");
  GameObject& tpl = w.createObject("T", &w.templateShelf());
  tpl.addComponent<WhereAmI>();
  GameObject& parent = w.createObject("P");
  parent.setPosition({10, 0, 0});
  // The point is in world space: under a parent at (10, 0, 0) the clone's local position has to
  // become (-9, 2, 3). The quaternion takes w first, so this one means no rotation.
  GameObject& c = w.clone(tpl, {1, 2, 3}, glm::quat(1, 0, 0, 0), &parent);
  EXPECT_EQ(c.parent(), &parent);
  EXPECT_NEAR(glm::distance(c.position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  // Checks the value recorded during creation, not the final one; placing the clone after its
  // creation step would pass the line above and fail here.
  EXPECT_NEAR(glm::distance(c.getComponent<WhereAmI>()->seenAtCreation, glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_FALSE(tpl.getComponent<WhereAmI>()->created());  // the template itself never runs
}

namespace {

TEST(WorldStart, removes_what_writes_cut_short_left_in_the_data_folder) {
  test_support::ScratchFolder data;
  std::filesystem::create_directories(data / "saves");
  test_support::writeBytes(data / "saves" / ".normal0.json.tmp-Ab12Cd", "{\"half\":");
  test_support::writeBytes(data / ".prefs.json.tmp-Ab12Cd", "{\"version\":1,");
  test_support::writeBytes(data / "saves" / "normal0.json", "{}");
  WorldConfig c;
  c.dataDir = data.path();
  // The cleanup belongs to the constructor, so no step is needed. It has to reach both the data
  // folder and its saves subfolder, leave the finished save alone, and log two lines for the two
  // removed leftovers.
  World world(c);
  EXPECT_FALSE(std::filesystem::exists(data / "saves" / ".normal0.json.tmp-Ab12Cd"));
  EXPECT_FALSE(std::filesystem::exists(data / ".prefs.json.tmp-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(data / "saves" / "normal0.json"));
  EXPECT_EQ(world.log().lines().size(), 2u);
}

}  // namespace

namespace {

// Per-frame work only; another kind with only a late step and one with nothing per frame.
struct Ticker : Component {
  // The hooks write through this without a check, so a test must set it before the first step of a
  // world that holds a Ticker.
  static inline std::vector<std::string>* log = nullptr;
  std::string label;
  // Runs after the frame line is logged, so changes it makes to the world happen in the middle of
  // the pass, with this component's own turn already recorded.
  std::function<void()> onTick;
  void onFirstFrame() override { log->push_back(label + ":first"); }
  void onFrame() override {
    log->push_back(label + ":frame");
    if (onTick) onTick();
  }
};
// The empty override is the point: overriding the hook is enough to put this kind into the late
// pass, which is counted separately from the frame pass.
struct LateOnly : Component {
  void onLateFrame() override {}
};
struct Idle : Component {};

}  // namespace

TEST(Passes, visit_only_kinds_with_work_and_follow_activation_and_destruction) {
  World w(headless());
  std::vector<std::string> log;
  Ticker::log = &log;
  GameObject& group = w.createObject("G");
  GameObject& a = w.createObject("A", &group);
  a.addComponent<Ticker>().label = "a";
  a.addComponent<LateOnly>();
  a.addComponent<Idle>();
  w.createObject("B", &group).addComponent<Idle>();
  w.step();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::size_t frame, late;
  };
  // The cases build on each other: each starts from the state the one before left, so their order
  // matters. With A active the frame pass holds its Ticker and the late pass its LateOnly; the
  // Idle components add to neither.
  const std::vector<Case> cases = {
      {"as built", [] {}, 1, 1},
      {"parent switched off", [&] { group.setActive(false); }, 0, 0},
      {"own flag off under an inactive parent", [&] { a.setActive(false); }, 0, 0},
      {"parent on, own flag still off", [&] { group.setActive(true); }, 0, 0},
      {"own flag on", [&] { a.setActive(true); }, 1, 1},
      {"moved under an inactive object", [&] { a.setParent(&w.createObject("Off")); w.find("Off")->setActive(false); }, 0, 0},
      {"moved back", [&] { a.setParent(&group); }, 1, 1},
      {"destroyed", [&] { w.destroy(group); }, 0, 0},
  };
  for (const Case& c : cases) {
    c.change();
    // Destruction happens at the end of a frame, so the sizes are read only after a full step.
    w.step();
    EXPECT_EQ(w.passSize(kFramePhase), c.frame) << c.what;
    EXPECT_EQ(w.passSize(kLateFramePhase), c.late) << c.what;
    EXPECT_EQ(w.passSize(kPhysicsPhase), 0u) << c.what;
    EXPECT_EQ(w.passSize(kGuiPhase), 0u) << c.what;
  }
  // Started once, however often it came and went.
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:first"), 1);
  Ticker::log = nullptr;
}

TEST(Passes, changes_during_a_pass_take_effect_as_the_frame_order_says) {
  World w(headless());
  std::vector<std::string> log;
  Ticker::log = &log;
  GameObject& first = w.createObject("First");
  GameObject& second = w.createObject("Second");
  GameObject& third = w.createObject("Third");
  Ticker& t1 = first.addComponent<Ticker>();
  t1.label = "1";
  second.addComponent<Ticker>().label = "2";
  third.addComponent<Ticker>().label = "3";
  w.step();
  log.clear();

  // Switched off during the pass before its turn: skipped at once. A new object made during the
  // pass starts next frame, before its first per-frame step, and takes its place in the
  // hierarchy: under the first object, so before the third.
  t1.onTick = [&] {
    second.setActive(false);
    GameObject& late = w.createObject("Late", &first);
    late.addComponent<Ticker>().label = "new";
    // Makes the change happen once; otherwise the next frame would create a second "Late". It
    // stays the last statement because the assignment destroys the closure that is running, with
    // its captures.
    t1.onTick = nullptr;
  };
  w.step();
  EXPECT_EQ(log, (std::vector<std::string>{"1:frame", "3:frame"}));
  log.clear();
  w.step();
  // The new object's first-frame step comes ahead of the whole frame pass, yet its per-frame step
  // waits for its place in the hierarchy, between "1" and "3".
  EXPECT_EQ(log, (std::vector<std::string>{"new:first", "1:frame", "new:frame", "3:frame"}));
  log.clear();

  // Switched back on: in its old place, not started again. Moved: in its new place.
  second.setActive(true);
  w.step();
  EXPECT_EQ(log, (std::vector<std::string>{"1:frame", "new:frame", "2:frame", "3:frame"}));
  log.clear();
  // Under the third object it is visited after "3", since a parent comes before its children.
  w.find("First/Late")->setParent(&third);
  w.step();
  EXPECT_EQ(log, (std::vector<std::string>{"1:frame", "2:frame", "3:frame", "new:frame"}));
  log.clear();

  // Switched off before its first frame: starts when it is first on for a frame.
  GameObject& shy = w.createObject("Shy");
  shy.addComponent<Ticker>().label = "shy";
  // The object was active when its Ticker was added, so it is already created and waiting to start
  // when it goes off; the two steps that follow must not start it.
  shy.setActive(false);
  w.step();
  w.step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "shy:first"), 0);
  shy.setActive(true);
  w.step();
  w.step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "shy:first"), 1);
  // Two steps give two frame lines, so the frame that starts the component also runs its per-frame
  // step.
  EXPECT_EQ(std::count(log.begin(), log.end(), "shy:frame"), 2);

  // After many that came and went, the pass visits exactly those still on.
  for (int i = 0; i < 200; ++i) {
    GameObject& o = w.createObject("Churn");
    o.addComponent<Ticker>().label = "churn";
    w.step();
    w.destroy(o);
  }
  // Clears the last churn object, which was marked for destruction after its own step. The five
  // left are First, Late, Second, Third and Shy.
  w.step();
  EXPECT_EQ(w.passSize(kFramePhase), 5u);
  Ticker::log = nullptr;
}

namespace {

// Clones a template into its own object when created: a clone that arrives inside another's.
class Spawner : public Component {
 public:
  static inline GameObject* spawn = nullptr;
  void onCreate() override {
    // The clone becomes a child of the object being created. The template given here must not hold
    // a Spawner itself, or each clone would spawn another without end.
    if (spawn) world().clone(*spawn, &gameObject());
  }
};

}  // namespace

TEST(Scene, components_are_found_by_kind_or_base_kind_and_each_arrival_is_heard_once) {
  World w;
  w.registry().add<WhereAmI>("WhereAmI");
  w.registry().add<Spawner>("Spawner");
  GameObject& o = w.createObject("O");
  o.addComponent<WhereAmI>();
  auto& box = o.addComponent<BoxCollider>();
  Journal j;
  auto& probe = addProbe(o, j, "p");  // made without its kind's number
  EXPECT_EQ(o.getComponent<Collider>(), &box);
  EXPECT_EQ(o.getComponent<const BoxCollider>(), &box);
  EXPECT_EQ(o.getComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(o.getComponent<Probe>(), &probe);
  // Every component matches the base kind, so the search returns the first one attached.
  EXPECT_EQ(o.getComponent<Component>(), o.components().front().get());
  EXPECT_TRUE(isA<Collider>(box));
  EXPECT_FALSE(isA<Collider>(probe));

  std::vector<const Component*> heard;
  w.setArrivalListener([&](Component& c) { heard.push_back(&c); });
  GameObject& inner = w.createObject("Inner", &w.templateShelf());
  auto& innerMark = inner.addComponent<WhereAmI>();
  GameObject& outer = w.createObject("Outer", &w.templateShelf());
  outer.addComponent<Spawner>();
  w.createObject("Child", &outer).addComponent<WhereAmI>();
  EXPECT_TRUE(heard.empty()) << "templates are not in the scene";

  // Set only around this clone, so the creation step of the copy adds one clone of Inner as its
  // second child.
  Spawner::spawn = &inner;
  GameObject& copy = w.clone(outer);
  Spawner::spawn = nullptr;
  ASSERT_EQ(copy.childCount(), 2u);  // its own child, then the clone its creation step made
  const std::vector<const Component*> expected{copy.getComponent<Spawner>(), copy.child(0)->getComponent<WhereAmI>(),
                                               copy.child(1)->getComponent<WhereAmI>()};
  // Both lists are sorted because the order of arrival is not part of the check. Equality then
  // means that each of the three was heard once: a repeat or an extra component would make the
  // lists differ.
  std::vector<const Component*> sorted = heard;
  std::sort(sorted.begin(), sorted.end());
  std::vector<const Component*> want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(sorted, want);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), &innerMark), 0);

  heard.clear();
  // Clearing the list first matters, as the arrivals of the clone would otherwise hide what the
  // move reports.
  copy.child(0)->setParent(&o);  // moving inside the scene is no arrival
  EXPECT_TRUE(heard.empty());
  auto& late = o.addComponent<WhereAmI>();
  EXPECT_EQ(heard, std::vector<const Component*>{&late});
  w.setArrivalListener(nullptr);
  // With the listener removed this arrival goes unheard, and the count stays at the one from
  // before.
  o.addComponent<WhereAmI>();
  EXPECT_EQ(heard.size(), 1u);
}

namespace {

// The action reads the journal pointer when it runs, not when it is bound, so the test can set it
// after addComponent has constructed the component.
class JournalCaller : public Component {
 public:
  Journal* journal = nullptr;
  JournalCaller() {
    bindAction("Ping", [this] { journal->add("invoke"); });
  }
};

}  // namespace

TEST(Loop, a_frame_runs_frame_steps_then_due_calls_then_tweens_then_late_steps) {
  World w(headless());
  Journal j;
  GameObject& a = w.createObject("A");
  addProbe(a, j, "p");
  auto& caller = a.addComponent<JournalCaller>();
  caller.journal = &j;
  w.step();
  // Both become due in the same frame: the call at 0.05 s, the tween's end at 0.05 s.
  caller.invoke("Ping", 0.05f);
  w.tweens().timer(0.05f).onComplete([&] { j.add("tween"); });
  // At 1/60 s a frame, 0.05 s is three frames. Two pass here, then the journal is cleared, so that
  // the third, in which both fall due, is recorded alone.
  for (int i = 0; i < 2; ++i) w.step();
  j.lines.clear();
  w.step();
  const auto& l = j.lines;
  // Gives the index of the first match, or the list's length if there is none; the two count
  // checks below rule that out for the call and the tween.
  const auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  ASSERT_EQ(std::count(l.begin(), l.end(), "invoke"), 1) << ::testing::PrintToString(l);
  ASSERT_EQ(std::count(l.begin(), l.end(), "tween"), 1) << ::testing::PrintToString(l);
  EXPECT_LT(at("p:frame"), at("invoke"));
  EXPECT_LT(at("invoke"), at("tween"));
  EXPECT_LT(at("tween"), at("p:late"));
}

TEST(Loop, at_a_time_scale_above_one_the_step_cap_still_holds_and_the_backlog_is_dropped) {
  World w(headless());
  Journal j;
  addProbe(w.createObject("A"), j, "p");
  w.setTimeScale(3.0f);
  // 0.3 s divided by 0.02 s per step gives 15, and nothing is carried over.
  w.step(0.1f);  // 0.3 s of game time: 15 steps, under the cap
  EXPECT_EQ(w.physicsStepCount(), 15);
  // The frame itself is shorter than the third-of-a-second clamp, so the limit has to be applied
  // again after scaling: 14 of the 30 due steps are lost.
  w.step(0.2f);  // 0.6 s: 30 steps due, 16 run, the rest dropped
  EXPECT_EQ(w.physicsStepCount(), 15 + 16);
  w.step(0.0f);
  EXPECT_EQ(w.physicsStepCount(), 31) << "the dropped backlog does not come back";
  // 1/60 s at triple speed is 0.05 s, which gives two steps and a rest of 0.01 s. A surviving
  // backlog would push the total above 33.
  w.step(1.0f / 60.0f);  // 0.05 s: two steps, as from an empty accumulator
  EXPECT_EQ(w.physicsStepCount(), 33);
}
