/*
 * Checks trigger events and overlap tests, from whole scenes down to single pairs of shapes. Scene
 * tests place zones and movers with recorders on them, run a set number of physics steps, and
 * compare the order and step numbers of the events with values worked out by hand. Shape tests
 * call overlaps directly on colliders without stepping the world, and one of them compares the
 * answers with brute-force sampling. The last tests load collider fields from JSON and clone a
 * zone from the template shelf.
 */
#include "platform/physics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <random>

#include "platform/registry.h"
#include "platform/world.h"

using namespace engine;

namespace {

// Writes every trigger event its object hears into a shared journal as "Self kind Other".
class Recorder : public Component {
 public:
  // Borrowed from the test, not owned. Null is fine: the step lists below are still filled.
  std::vector<std::string>* journal = nullptr;
  // One entry per event, holding the physics step it came on, so the sizes double as event counts.
  std::vector<long long> enterSteps, staySteps, leaveSteps;
  void onTriggerEnter(Collider& o) override { note("enter", o, enterSteps); }
  void onTriggerStay(Collider& o) override { note("stay", o, staySteps); }
  void onTriggerLeave(Collider& o) override { note("leave", o, leaveSteps); }
  std::size_t total() const { return enterSteps.size() + staySteps.size() + leaveSteps.size(); }

 private:
  void note(const char* kind, Collider& o, std::vector<long long>& steps) {
    steps.push_back(world().physicsStepCount());
    if (journal) journal->push_back(gameObject().name() + " " + kind + " " + o.gameObject().name());
  }
};

// Runs a callback from an event, for tests that change the scene in the middle of a step.
class Hook : public Component {
 public:
  // Gets the hook itself, to reach its world and object. An empty function does nothing. The
  // callback may destroy other objects, but destroying the hook's own object would free the
  // function while it runs.
  std::function<void(Hook&, Collider&)> enter;
  void onTriggerEnter(Collider& o) override {
    if (enter) enter(*this, o);
  }
};

// Walks its object along x by a fixed amount per physics step.
class Walker : public Component {
 public:
  // A quarter is exact in binary, so positions such as -3 + 6 * 0.25 come out without rounding and
  // the expected step numbers hold exactly.
  float perStep = 0.25f;
  void onPhysicsStep() override { gameObject().translate({perStep, 0, 0}); }
};

// Waits on the physics step counter rather than counting calls to step, so a frame that runs no
// physics step does not upset the expected numbers. It stops once the count is at or past the
// target.
void runPhysicsSteps(World& w, long long n) {
  const long long target = w.physicsStepCount() + n;
  while (w.physicsStepCount() < target) w.step();
}

// Size and trigger flag are set after the collider is attached, so the tests count on physics
// reading these fields when it steps rather than when the component is added.
BoxCollider& addBox(GameObject& o, glm::vec3 size, bool trigger) {
  auto& b = o.addComponent<BoxCollider>();
  b.size = size;
  b.isTrigger = trigger;
  return b;
}

// A world with one journal shared by the recorders of its zones and movers, so the order of events
// across objects can be compared as a single list.
struct Scene {
  World w;
  std::vector<std::string> journal;

  // A trigger box at the origin, 2 units on each side.
  GameObject& zone(const std::string& name = "Zone", glm::vec3 at = {0, 0, 0}) {
    GameObject& z = w.createObject(name);
    z.setPosition(at);
    z.addComponent<Recorder>().journal = &journal;
    addBox(z, {2, 2, 2}, true);
    return z;
  }
  // A mover with a solid sphere of radius 0.5.
  GameObject& mover(glm::vec3 at, const std::string& name = "PlayerRoot") {
    GameObject& m = w.createObject(name);
    m.setPosition(at);
    m.addComponent<Recorder>().journal = &journal;
    // The Body is what makes this object a mover. Without one on either side, a pair raises no
    // events even if one collider is a trigger.
    m.addComponent<Body>();
    m.addComponent<SphereCollider>().radius = 0.5f;
    return m;
  }
};

}  // namespace

// --- Event sequence ------------------------------------------------------------------------------

TEST(Triggers, walking_through_a_zone_raises_enter_then_a_stay_per_later_step_then_leave) {
  Scene s;
  GameObject& zone = s.zone();
  // From x = -3 in steps of 0.25: the sphere touches the box from x = -1.5 to 1.5, that is on
  // the steps that end at x = -1.5, -1.25, ..., 1.5: steps 6 to 18, 13 overlapping steps.
  GameObject& player = s.mover({-3.0f, 0, 0});
  player.addComponent<Walker>();
  runPhysicsSteps(s.w, 30);

  auto& z = *zone.getComponent<Recorder>();
  // Step 6 ends at x = -1.5, where the centre is exactly 0.5 from the face at -1, the sphere's
  // radius. Bare contact therefore counts as touching.
  EXPECT_EQ(z.enterSteps, std::vector<long long>{6});
  ASSERT_EQ(z.staySteps.size(), 12u);  // 13 overlapping steps: the first is the enter
  EXPECT_EQ(z.staySteps.front(), 7);
  EXPECT_EQ(z.staySteps.back(), 18);
  // Step 19 ends at x = 1.75, a gap of 0.75 to the face, so the leave comes one step after the
  // last stay.
  EXPECT_EQ(z.leaveSteps, std::vector<long long>{19});

  // The mover's side hears the same events, each naming the zone.
  auto& p = *player.getComponent<Recorder>();
  EXPECT_EQ(p.enterSteps, z.enterSteps);
  EXPECT_EQ(p.staySteps, z.staySteps);
  EXPECT_EQ(p.leaveSteps, z.leaveSteps);
  // The zone's collider was registered before the mover's, so the zone's side of the pair hears
  // each event first.
  EXPECT_EQ(s.journal.front(), "Zone enter PlayerRoot");
  EXPECT_EQ(s.journal[1], "PlayerRoot enter Zone");
  EXPECT_EQ(s.journal.back(), "PlayerRoot leave Zone");
  EXPECT_FALSE(s.w.physics().touching(*zone.getComponent<Collider>(), *player.getComponent<Collider>()));
}

TEST(Triggers, a_pair_needs_a_trigger_and_a_mover) {
  struct Case {
    const char* what;
    bool aTrigger, aBody, bTrigger, bBody;
    bool events;
  };
  // Events need at least one trigger and at least one Body in the pair. They may sit on the same
  // object, as in the fifth row, or on different ones, as in the fourth.
  const Case cases[] = {
      {"two static triggers overlapping", true, false, true, false, false},
      {"static trigger and static solid", true, false, false, false, false},
      {"mover's solid in a solid box", false, true, false, false, false},
      {"mover's solid in a static trigger", false, true, true, false, true},
      {"mover's trigger over a static solid", true, true, false, false, true},
      {"two movers, one trigger", true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    GameObject& a = s.w.createObject("A");
    a.addComponent<Recorder>();
    if (c.aBody) a.addComponent<Body>();
    addBox(a, {2, 2, 2}, c.aTrigger);
    GameObject& b = s.w.createObject("B");
    b.setPosition({0.5f, 0, 0});
    b.addComponent<Recorder>();
    if (c.bBody) b.addComponent<Body>();
    addBox(b, {2, 2, 2}, c.bTrigger);
    runPhysicsSteps(s.w, 3);
    // The boxes overlap from the first step, so three steps give one enter and two stays on each
    // side, and no leave.
    EXPECT_EQ(a.getComponent<Recorder>()->total(), c.events ? 3u : 0u);
    EXPECT_EQ(b.getComponent<Recorder>()->total(), c.events ? 3u : 0u);
  }
}

TEST(Triggers, colliders_of_one_mover_do_not_pair_but_a_child_collider_counts_as_the_mover) {
  Scene s;
  GameObject& zone = s.zone();
  GameObject& player = s.mover({0, 0, 0});
  // A trigger sphere on a child: part of the same mover, so no events against the root's sphere.
  GameObject& child = s.w.createObject("Player", &player);
  child.addComponent<Recorder>().journal = &s.journal;
  // This sphere shares its centre with the root's, so the two surely overlap, and only the rule
  // about a common mover keeps them from pairing. The child has no Body of its own, yet it pairs
  // with the zone as part of the mover.
  auto& reach = child.addComponent<SphereCollider>();
  reach.isTrigger = true;
  runPhysicsSteps(s.w, 1);
  EXPECT_EQ(s.journal, (std::vector<std::string>{"Zone enter PlayerRoot", "PlayerRoot enter Zone",
                                                 "Zone enter Player", "Player enter Zone"}));
  (void)zone;
}

TEST(Triggers, leaves_come_before_enters_and_pairs_follow_registration_order) {
  Scene s;
  // B's object is made first but its collider registers after A's.
  GameObject& b = s.w.createObject("B");
  b.setPosition({4, 0, 0});
  GameObject& a = s.zone("A");
  GameObject& c = s.zone("C", {4, 0, 0});
  b.addComponent<Recorder>().journal = &s.journal;
  // Added after the colliders of A and C, which puts B last in the registration order although its
  // object is the oldest.
  addBox(b, {2, 2, 2}, true);
  GameObject& player = s.mover({0, 0, 0});
  runPhysicsSteps(s.w, 1);
  EXPECT_EQ(s.journal, std::vector<std::string>({"A enter PlayerRoot", "PlayerRoot enter A"}));
  s.journal.clear();
  player.setPosition({4, 0, 0});  // out of A, into C and B in one step
  runPhysicsSteps(s.w, 1);
  // The leave from A comes first even though the new contacts arise in the same step. C then
  // precedes B because its collider registered earlier.
  EXPECT_EQ(s.journal, std::vector<std::string>({"A leave PlayerRoot", "PlayerRoot leave A", "C enter PlayerRoot",
                                                 "PlayerRoot enter C", "B enter PlayerRoot", "PlayerRoot enter B"}));
  std::vector<Collider*> in;
  // Contacts are written into the caller's list, in the same registration order as the events.
  s.w.physics().contacts(*player.getComponent<Collider>(), in);
  EXPECT_EQ(in, (std::vector<Collider*>{c.getComponent<Collider>(), b.getComponent<Collider>()}));
  (void)a;
}

// --- Switching off and destroying --------------------------------------------------------------

TEST(Triggers, switching_off_inside_forgets_the_pair_and_switching_on_inside_enters_again) {
  struct Case {
    const char* what;
    std::function<void(GameObject& zone, GameObject& player, bool on)> set;
  };
  // Each row flips one switch, on the object or just on its collider, and all four must have the
  // same effect on the pair.
  const Case cases[] = {
      {"zone object", [](GameObject& z, GameObject&, bool on) { z.setActive(on); }},
      {"mover object", [](GameObject&, GameObject& p, bool on) { p.setActive(on); }},
      {"zone collider", [](GameObject& z, GameObject&, bool on) { z.getComponent<Collider>()->enabled = on; }},
      {"mover collider", [](GameObject&, GameObject& p, bool on) { p.getComponent<Collider>()->enabled = on; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    GameObject& zone = s.zone();
    GameObject& player = s.mover({0, 0, 0});
    runPhysicsSteps(s.w, 3);
    auto& z = *zone.getComponent<Recorder>();
    ASSERT_EQ(z.enterSteps.size(), 1u);

    c.set(zone, player, false);
    runPhysicsSteps(s.w, 3);
    EXPECT_TRUE(z.leaveSteps.empty());
    // The stays of steps two and three. The three steps spent switched off add nothing, neither a
    // stay nor a late leave.
    EXPECT_EQ(z.staySteps.size(), 2u);

    c.set(zone, player, true);  // still inside: a fresh enter
    runPhysicsSteps(s.w, 1);
    EXPECT_EQ(z.enterSteps.size(), 2u);
    EXPECT_EQ(z.enterSteps.back(), s.w.physicsStepCount());

    c.set(zone, player, false);
    // Moved out while the pair is off. Had the old contact been remembered, switching on again
    // would raise a leave here.
    player.setPosition({10, 0, 0});
    runPhysicsSteps(s.w, 1);
    c.set(zone, player, true);  // back on outside: nothing at all
    runPhysicsSteps(s.w, 3);
    EXPECT_EQ(z.enterSteps.size(), 2u);
    EXPECT_TRUE(z.leaveSteps.empty());
  }
}

TEST(Triggers, destroying_a_collider_inside_raises_no_leave) {
  for (bool destroyZone : {true, false}) {
    SCOPED_TRACE(destroyZone ? "zone destroyed" : "mover destroyed");
    Scene s;
    GameObject& zone = s.zone();
    GameObject& player = s.mover({0, 0, 0});
    GameObject& other = s.zone("Other");  // keeps listening on the surviving side
    runPhysicsSteps(s.w, 2);
    const std::size_t before = s.journal.size();
    s.w.destroy(destroyZone ? zone : player);
    // Unlike destroyNow in the next test, destroy is given a full step to take effect before more
    // physics steps run and the colliders are counted.
    s.w.step();
    runPhysicsSteps(s.w, 3);
    for (std::size_t i = before; i < s.journal.size(); ++i) {
      EXPECT_EQ(s.journal[i].find("leave"), std::string::npos) << s.journal[i];
    }
    // Two zones and one mover had a collider each, so whichever object was destroyed, two remain.
    EXPECT_EQ(s.w.physics().colliderCount(), 2u);
    (void)other;
  }
}

TEST(Triggers, a_callback_may_destroy_or_switch_off_colliders_of_the_same_step) {
  Scene s;
  // The first zone's enter removes the mover at once and the second zone with it: nothing
  // more is delivered in this step, and nothing touches the freed objects.
  GameObject& first = s.w.createObject("First");
  auto& hook = first.addComponent<Hook>();
  addBox(first, {2, 2, 2}, true);
  first.addComponent<Recorder>().journal = &s.journal;  // after the hook: must not hear it
  GameObject& second = s.zone("Second");
  s.mover({0, 0, 0});  // registered after the zones, so the zones' sides hear events first
  hook.enter = [&](Hook& h, Collider& other) {
    // Both objects go while this step's events are still being handed out, with the pair of Second
    // and the mover yet to come. After this line other refers to a freed object and must not be
    // used.
    h.world().destroyNow(other.gameObject());
    h.world().destroyNow(second);
  };
  runPhysicsSteps(s.w, 3);
  EXPECT_TRUE(s.journal.empty());
  EXPECT_EQ(s.w.find("PlayerRoot"), nullptr);

  // Switching the zone itself off from its own enter: its later components and the mover miss it.
  GameObject& third = s.w.createObject("Third");
  third.setPosition({10, 0, 0});
  third.addComponent<Hook>().enter = [](Hook& h, Collider&) { h.gameObject().setActive(false); };
  addBox(third, {2, 2, 2}, true);
  third.addComponent<Recorder>().journal = &s.journal;
  GameObject& player2 = s.mover({10, 0, 0}, "P2");
  runPhysicsSteps(s.w, 3);
  EXPECT_TRUE(s.journal.empty());
  EXPECT_FALSE(s.w.physics().touching(*third.getComponent<Collider>(), *player2.getComponent<Collider>()));
}

// --- Shapes ------------------------------------------------------------------------------------

TEST(Triggers, zones_follow_their_object_rotation_and_lossy_scale) {
  struct Case {
    const char* what;
    glm::vec3 parentScale;
    float yaw;  // degrees, on the zone itself
    glm::vec3 moverAt;
    bool inside;
  };
  // A long thin zone: 6 along x, 1 along z. The mover is a sphere of radius 0.25.
  const Case cases[] = {
      {"plain, on the long axis", {1, 1, 1}, 0, {2.5f, 0, 0}, true},
      {"turned 45 degrees: the old spot is off the bar", {1, 1, 1}, 45, {2.5f, 0, 0}, false},
      {"turned 45 degrees: along the turned axis", {1, 1, 1}, 45, {1.77f, 0, -1.77f}, true},
      {"turned 90 degrees", {1, 1, 1}, 90, {0, 0, 2.5f}, true},
      {"parent scale 2 stretches the bar", {2, 1, 1}, 0, {5.5f, 0, 0}, true},
      {"parent scale 2 leaves the width", {2, 1, 1}, 0, {0, 0, 0.9f}, false},
  };
  // Worked numbers: the bar reaches 3 along x and 0.5 along z, and the sphere adds 0.25. Turned by
  // 45 degrees, the spot (2.5, 0, 0) lies 1.77 off the long axis, while (1.77, 0, -1.77) lies 2.5
  // along it. A parent scale of 2 moves the end to 6, so 5.5 is inside, but the side limit stays
  // 0.75, so 0.9 is out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    GameObject& parent = s.w.createObject("Site");
    parent.setLocalScale(c.parentScale);
    GameObject& zone = s.w.createObject("Zone", &parent);
    zone.setLocalEulerAngles({0, c.yaw, 0});
    zone.addComponent<Recorder>();
    addBox(zone, {6, 1, 1}, true);
    GameObject& player = s.mover(c.moverAt);
    // Replaces the 0.5 that the helper sets, before the first physics step runs.
    player.getComponent<SphereCollider>()->radius = 0.25f;
    runPhysicsSteps(s.w, 1);
    EXPECT_EQ(zone.getComponent<Recorder>()->enterSteps.size(), c.inside ? 1u : 0u);
  }
}

TEST(Triggers, sphere_and_capsule_against_a_box_use_exact_distances) {
  struct Case {
    const char* what;
    bool capsule;
    // Ignored in the sphere rows, which still have to fill it in.
    Axis direction;
    glm::vec3 at;
    bool inside;
  };
  // Box of 2 at the origin. The sphere has radius 0.5; the capsule radius 0.25 and height 3.
  // Every "outside" case is well inside the bounding-sphere distance, so the exact test decides.
  const Case cases[] = {
      {"sphere near an edge", false, Axis::Y, {1.3f, 1.3f, 0}, true},
      {"sphere just off an edge", false, Axis::Y, {1.4f, 1.4f, 0}, false},
      {"sphere near a corner", false, Axis::Y, {1.25f, 1.25f, 1.25f}, true},
      {"sphere off a corner", false, Axis::Y, {1.3f, 1.3f, 1.3f}, false},
      {"capsule along x poking in", true, Axis::X, {2.1f, 0, 0}, true},
      {"capsule along x short of the face", true, Axis::X, {2.6f, 0, 0}, false},
      {"upright capsule beside the box", true, Axis::Y, {1.3f, 0, 0}, false},
      {"upright capsule above, its cap in", true, Axis::Y, {0, 2.4f, 0}, true},
      {"upright capsule above, clear", true, Axis::Y, {0, 2.6f, 0}, false},
      {"capsule along z past an edge", true, Axis::Z, {1.2f, 1.2f, 0}, false},
      {"capsule along z brushing an edge", true, Axis::Z, {1.15f, 1.15f, 0}, true},
  };
  // Worked distances: a sphere at (1.3, 1.3, 0) is 0.3 * sqrt(2) = 0.42 from the edge, under its
  // radius 0.5, and at 1.4 it is 0.57. At the corner, 1.25 gives 0.43 and 1.3 gives 0.52. The
  // capsule's core reaches 1.5 - 0.25 = 1.25 each way from its centre: at height 2.4 its lower end
  // is 0.15 above the box, at 2.6 it is 0.35, against a radius of 0.25.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    GameObject& zone = s.zone();
    GameObject& m = s.w.createObject("M");
    m.setPosition(c.at);
    m.addComponent<Body>();
    m.addComponent<Recorder>();
    if (c.capsule) {
      auto& cap = m.addComponent<CapsuleCollider>();
      cap.radius = 0.25f;
      cap.height = 3.0f;
      cap.direction = c.direction;
    } else {
      m.addComponent<SphereCollider>().radius = 0.5f;
    }
    runPhysicsSteps(s.w, 1);
    EXPECT_EQ(zone.getComponent<Recorder>()->enterSteps.size(), c.inside ? 1u : 0u);
    EXPECT_EQ(m.getComponent<Recorder>()->enterSteps.size(), c.inside ? 1u : 0u);
  }
}

TEST(Triggers, capsules_and_spheres_pair_by_segment_distance) {
  World w;
  // The height includes both caps, so a height of 1 with radius 0.5 leaves a core of length zero,
  // which is a sphere. With equal radii two of these touch when their cores are within 1 unit.
  auto make = [&](glm::vec3 at, Axis axis, float height) -> CapsuleCollider& {
    GameObject& o = w.createObject("C");
    o.setPosition(at);
    auto& c = o.addComponent<CapsuleCollider>();
    c.radius = 0.5f;
    c.height = height;
    c.direction = axis;
    return c;
  };
  CapsuleCollider& lying = make({0, 0, 0}, Axis::X, 4);  // core from x = -1.5 to 1.5
  EXPECT_TRUE(overlaps(lying, make({1.5f, 0.95f, 0}, Axis::Y, 1)));     // a sphere above its end
  // From the core's end at x = 1.5 the offset is (0.9, 0.6), a distance of 1.08. Measured against
  // an endless line it would be 0.6 and wrongly touch.
  EXPECT_FALSE(overlaps(lying, make({2.4f, 0.6f, 0}, Axis::Y, 1)));     // past the end, diagonal
  // The second core runs along z from -0.5 to 4.5 and passes over the first one at z = 0, so the
  // nearest points lie inside both segments, 0.9 apart.
  EXPECT_TRUE(overlaps(lying, make({0, 0.9f, 2.0f}, Axis::Z, 6)));      // crossing above
  EXPECT_FALSE(overlaps(lying, make({0, 1.1f, 2.0f}, Axis::Z, 6)));
  EXPECT_TRUE(overlaps(lying, make({2.0f, 0.9f, 0}, Axis::X, 4)));      // parallel, offset
  EXPECT_FALSE(overlaps(lying, make({0, 1.05f, 0}, Axis::X, 4)));
  // Keeps its default radius. The limits of 0.99 and 1.01 below fit a default of 0.5, which adds
  // up to 1 with the capsule's.
  auto& sphere = w.createObject("S").addComponent<SphereCollider>();
  sphere.gameObject().setPosition({0, 0.99f, 0});
  EXPECT_TRUE(overlaps(lying, sphere));
  sphere.gameObject().setPosition({0, 1.01f, 0});
  EXPECT_FALSE(overlaps(lying, sphere));
}

// The exact tests agree with brute force on random shapes: overlap proven by a point found
// inside both, separation proven by a sampled direction along which the shapes' extents are apart.
TEST(Triggers, random_oriented_shapes_agree_with_sampling) {
  World w;
  // The fixed seed repeats the same engine output on each run. How the distribution maps it to
  // floats may differ between standard libraries, so the counts at the end are checked as lower
  // bounds.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto randomRotation = [&] {
    // The small extra w keeps four draws near zero from leaving a quaternion of no length, which
    // cannot be normalised.
    return glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)) + glm::quat(1e-3f, 0, 0, 0));
  };
  auto place = [&](GameObject& o) {
    o.setPosition({2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng)});
    o.setRotation(randomRotation());
  };
  GameObject& ao = w.createObject("A");
  GameObject& bo = w.createObject("B");
  GameObject& co = w.createObject("C");
  auto& a = ao.addComponent<BoxCollider>();
  auto& b = bo.addComponent<BoxCollider>();
  auto& cap = co.addComponent<CapsuleCollider>();
  cap.direction = Axis::Z;

  // Directions spread over the sphere for the separation check.
  std::vector<glm::vec3> dirs;
  for (int i = 0; i < 3000; ++i) {
    // y falls in equal steps from near 1 to near -1, and equal steps in height cover equal areas
    // of a sphere. The fixed turn per point spreads the directions around it.
    const float y = 1.0f - 2.0f * (i + 0.5f) / 3000.0f, r = std::sqrt(1.0f - y * y), phi = 2.39996323f * i;
    dirs.push_back({r * std::cos(phi), y, r * std::sin(phi)});
  }
  // Half the length of the box's shadow on the unit direction n: each half side counts by how far
  // its axis leans along n.
  auto boxExtent = [](const GameObject& o, glm::vec3 half, glm::vec3 n) {
    const glm::mat3 m = glm::mat3_cast(o.rotation());
    return half.x * std::abs(glm::dot(m[0], n)) + half.y * std::abs(glm::dot(m[1], n)) +
           half.z * std::abs(glm::dot(m[2], n));
  };
  // Turns the point into the box's own frame, where the test is a plain comparison with the half
  // sizes. Points on a face count as inside.
  auto insideBox = [](const GameObject& o, glm::vec3 half, glm::vec3 p) {
    const glm::vec3 l = glm::inverse(o.rotation()) * (p - o.position());
    return std::abs(l.x) <= half.x && std::abs(l.y) <= half.y && std::abs(l.z) <= half.z;
  };

  // Rounds that sampling cannot settle are skipped, so these counters make sure that enough rounds
  // were really compared.
  int boxVerdicts = 0, capsuleVerdicts = 0, separatedByEdges = 0;
  for (int round = 0; round < 300; ++round) {
    place(ao);
    place(bo);
    a.size = {0.4f + 2.6f * std::abs(u(rng)), 0.4f + 2.6f * std::abs(u(rng)), 0.4f + 2.6f * std::abs(u(rng))};
    b.size = {0.4f + 2.6f * std::abs(u(rng)), 0.4f + 2.6f * std::abs(u(rng)), 0.4f + 2.6f * std::abs(u(rng))};
    const glm::vec3 ha = a.size * 0.5f, hb = b.size * 0.5f;

    // Box against box.
    bool proven = false, provenOverlap = false;
    const glm::mat3 ma = glm::mat3_cast(ao.rotation());
    for (int i = 0; i <= 8 && !provenOverlap; ++i) {
      for (int j = 0; j <= 8 && !provenOverlap; ++j) {
        for (int k = 0; k <= 8 && !provenOverlap; ++k) {
          // Maps 0..8 to -1..1 in steps of 0.25: a grid of 729 points through box A that includes
          // its faces and corners.
          const glm::vec3 f = glm::vec3(i, j, k) / 4.0f - 1.0f;
          const glm::vec3 p = ao.position() + ma * (f * ha);
          if (insideBox(bo, hb, p)) provenOverlap = proven = true;
        }
      }
    }
    bool provenApart = false;
    for (const glm::vec3& n : dirs) {
      // Distance between the centres along n, less both half shadows. A positive gap proves the
      // boxes apart, since a plane across n fits between them. The margin below leaves near
      // contacts undecided.
      const float gap = std::abs(glm::dot(bo.position() - ao.position(), n)) - boxExtent(ao, ha, n) - boxExtent(bo, hb, n);
      if (gap > 1e-3f) {
        provenApart = proven = true;
        break;
      }
    }
    // Without a proof there is nothing to compare, and a round with both proofs at once would
    // contradict itself, so neither kind is counted.
    if (proven && !(provenOverlap && provenApart)) {
      ++boxVerdicts;
      EXPECT_EQ(overlaps(a, b), provenOverlap) << "round " << round;
      if (provenApart) {
        // Count separations no face normal shows: the edge-pair axes had to find them.
        const glm::mat3 mb = glm::mat3_cast(bo.rotation());
        bool faceShows = false;
        for (int i = 0; i < 3; ++i) {
          // The six face normals of the two boxes. If none of them shows a gap, the boxes can be
          // apart only along a cross product of two edges.
          for (const glm::vec3& n : {ma[i], mb[i]}) {
            faceShows |= std::abs(glm::dot(bo.position() - ao.position(), n)) > boxExtent(ao, ha, n) + boxExtent(bo, hb, n);
          }
        }
        if (!faceShows) ++separatedByEdges;
      }
    }

    // Capsule against box A: the distance from the core to the box, sampled densely.
    place(co);
    cap.radius = 0.1f + 0.8f * std::abs(u(rng));
    // At least twice the radius, so the core length below cannot go negative.
    cap.height = 2.0f * cap.radius + 3.0f * std::abs(u(rng));
    const float core = cap.height * 0.5f - cap.radius;
    float best = 1e9f;
    for (int i = 0; i <= 2000; ++i) {
      const glm::vec3 p = co.position() + co.forward() * (core * (2.0f * i / 2000.0f - 1.0f));
      const glm::vec3 l = glm::inverse(ao.rotation()) * (p - ao.position());
      // In the box's frame, the part of the point that sticks out on each axis. It is zero inside
      // the box, so its length is the distance to the box.
      const glm::vec3 out = glm::max(glm::abs(l) - ha, glm::vec3(0.0f));
      best = std::min(best, glm::length(out));
    }
    // The core is at most 3 long, so samples lie at most 0.0015 apart and best can be slightly too
    // large. Rounds this close to bare contact are left out.
    if (std::abs(best - cap.radius) > 2e-3f) {
      ++capsuleVerdicts;
      EXPECT_EQ(overlaps(cap, a), best < cap.radius) << "round " << round;
    }
  }
  EXPECT_GT(boxVerdicts, 200);
  EXPECT_GT(separatedByEdges, 0);
  EXPECT_GT(capsuleVerdicts, 250);
}

// --- Registration --------------------------------------------------------------------------------

namespace {

// Collects error messages in place of a real loader, so a test can count and read them.
class Issues : public LoadContext {
 public:
  std::vector<std::string> errors;
  void error(const std::string& message) override { errors.push_back(message); }
  // Drops the request: the fields loaded here hold numbers, flags and vectors, not references to
  // objects.
  void resolveLater(std::string, std::function<std::string(GameObject*)>) override {}
};

}  // namespace

TEST(Triggers, level_data_sets_collider_fields_and_rejects_a_bad_axis) {
  ComponentRegistry r;
  registerPhysicsComponents(r);
  const KindInfo* kind = r.find("CapsuleCollider");
  ASSERT_NE(kind, nullptr);
  for (const char* f : {"center", "radius", "height", "direction", "isTrigger", "enabled"}) {
    EXPECT_NE(kind->field(f), nullptr) << f;
  }
  ASSERT_NE(r.find("BoxCollider"), nullptr);
  EXPECT_NE(r.find("BoxCollider")->field("size"), nullptr);
  ASSERT_NE(r.find("Body"), nullptr);
  EXPECT_NE(r.find("Body")->field("kinematic"), nullptr);

  // Keeps ownership of the component, which belongs to no object here. The cast is sound because
  // this kind makes capsules.
  auto made = kind->make();
  auto& cap = static_cast<CapsuleCollider&>(*made);
  Issues issues;
  kind->field("direction")->load(cap, Json(0), issues);
  EXPECT_EQ(cap.direction, Axis::X);
  kind->field("direction")->load(cap, Json("z"), issues);
  EXPECT_EQ(cap.direction, Axis::Z);
  kind->field("center")->load(cap, Json::parse("[1, 2, 3]"), issues);
  EXPECT_EQ(cap.center, glm::vec3(1, 2, 3));
  kind->field("isTrigger")->load(cap, Json(true), issues);
  EXPECT_TRUE(cap.isTrigger);
  EXPECT_TRUE(issues.errors.empty());

  // The axis loads from an index, with 0 giving X, or from a letter. 3 is out of range and "up"
  // names no axis, so each adds one error.
  kind->field("direction")->load(cap, Json(3), issues);
  kind->field("direction")->load(cap, Json("up"), issues);
  ASSERT_EQ(issues.errors.size(), 2u);
  EXPECT_NE(issues.errors[0].find("got 3"), std::string::npos) << issues.errors[0];
  EXPECT_EQ(cap.direction, Axis::Z);  // a bad value leaves the field as it was
}

TEST(Triggers, a_cloned_zone_keeps_its_fields_and_raises_events) {
  World w;
  // Registers the kinds only if this world's registry does not have them yet.
  if (!w.registry().find("BoxCollider")) registerPhysicsComponents(w.registry());
  GameObject& shelved = w.createObject("ZoneTemplate", &w.templateShelf());
  auto& box = shelved.addComponent<BoxCollider>();
  box.size = {4, 1, 4};
  box.isTrigger = true;
  EXPECT_EQ(w.physics().colliderCount(), 0u);  // templates never take part

  GameObject& copy = w.clone(shelved, glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(w.physics().colliderCount(), 1u);
  EXPECT_EQ(copy.getComponent<BoxCollider>()->size, glm::vec3(4, 1, 4));
  GameObject& player = w.createObject("PlayerRoot");
  // The copy at x = 10 reaches to 12 with its width of 4, so 11.8 is inside. A box only 2 wide
  // would end at 11, out of reach of the 0.25 sphere.
  player.setPosition({11.8f, 0, 0});
  player.addComponent<Body>();
  player.addComponent<SphereCollider>().radius = 0.25f;
  runPhysicsSteps(w, 1);
  EXPECT_TRUE(w.physics().touching(*copy.getComponent<Collider>(), *player.getComponent<Collider>()));
}
