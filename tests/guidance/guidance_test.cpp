/*
 * Steps small hand-built worlds, with no level loaded, to check the pointer that turns to the
 * first place in its queue, the bobbing marker, and the marker that stands over the pointer's
 * current place. ChangeTarget edits the queue at once, but turning, dropping dead places and
 * switching off wait for the next frame, so the tests step the world between a change and its
 * check. GuideMarker reads its place from the Target it is given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "guidance/arrow.h"
#include "guidance/guide_marker.h"
#include "platform/world.h"
#include "player/target.h"

using namespace game;

namespace {

// A guide pointer at the origin with its mark, and three places to go.
struct PointerScene {
  // Must stay the first member: the objects below are created from it, and members are initialised
  // in the order they are declared.
  engine::World w;
  engine::GameObject& pointer = w.createObject("Guide");
  engine::GameObject& mark = w.createObject("Mark", &pointer);
  Target& target = pointer.addComponent<Target>();
  engine::GameObject& a = place("A", {10, 0, 0});
  engine::GameObject& b = place("B", {0, 0, 10});
  engine::GameObject& c = place("C", {-10, 0, 0});

  engine::GameObject& place(const char* name, glm::vec3 at) {
    engine::GameObject& o = w.createObject(name);
    o.setPosition(at);
    return o;
  }
  // The direction the pointer faces, on the floor.
  glm::vec3 facing() const { return pointer.forward(); }
};

bool near(glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < 1e-4f; }

}  // namespace

TEST(GuidePointer, switched_off_and_destroyed_places_drop_out_one_per_frame) {
  for (bool destroy : {false, true}) {
    PointerScene s;
    for (auto* o : {&s.a, &s.b, &s.c}) s.target.ChangeTarget(o, true);
    s.w.step();
    EXPECT_TRUE(near(s.facing(), {1, 0, 0}));
    // Destruction waits for the end of the frame, so this case needs one step more than switching
    // off before the pointer can find the place gone.
    if (destroy) {
      s.w.destroy(s.a);
      s.w.step();  // gone at the end of this frame
    } else {
      s.a.setActive(false);
    }
    s.w.step();  // this frame drops the first place and turns nowhere
    EXPECT_EQ(s.target.tars.size(), 2u) << destroy;
    EXPECT_TRUE(near(s.facing(), {1, 0, 0})) << destroy;
    // With A dropped in the frame before, B at (0, 0, 10) is now first and the pointer turns to
    // +z.
    s.w.step();
    EXPECT_TRUE(near(s.facing(), {0, 0, 1})) << destroy;
  }
}

TEST(GuidePointer, mark_hides_within_two_and_a_half_units_while_the_pointer_still_turns) {
  PointerScene s;
  s.target.ChangeTarget(&s.a, true);
  s.w.step();
  EXPECT_TRUE(s.mark.activeSelf());
  // Exactly 2.5 units away, so the limit itself still hides the mark; 2.6 further down is already
  // outside. The new direction shows that hiding the mark does not stop the turning.
  s.a.setPosition({0, 0, -2.5f});
  s.w.step();
  EXPECT_FALSE(s.mark.activeSelf());
  EXPECT_TRUE(near(s.facing(), {0, 0, -1}));
  s.a.setPosition({2.6f, 0, 0});
  s.w.step();
  EXPECT_TRUE(s.mark.activeSelf());
}

TEST(GuidePointer, adds_append_copies_removes_take_the_first_and_an_empty_queue_switches_off) {
  PointerScene s;
  s.target.ChangeTarget(&s.a, true);
  s.target.ChangeTarget(&s.b, true);
  s.target.ChangeTarget(&s.a, true, true);
  EXPECT_TRUE(s.target.intense);
  ASSERT_EQ(s.target.tars.size(), 3u);
  // A is queued twice, as A, B, A. Removing takes out the first and leaves B, A, so the copy keeps
  // its place at the end.
  s.target.ChangeTarget(&s.a, false);
  ASSERT_EQ(s.target.tars.size(), 2u);
  EXPECT_EQ(s.target.tars[0].get(), &s.b);
  EXPECT_EQ(s.target.tars[1].get(), &s.a);
  s.target.ChangeTarget(&s.c, false);  // not queued: nothing happens
  EXPECT_EQ(s.target.tars.size(), 2u);

  s.target.ChangeTarget(&s.b, false);
  s.target.ChangeTarget(&s.a, false);
  EXPECT_TRUE(s.pointer.activeSelf());  // stays on until its next frame
  s.w.step();
  EXPECT_FALSE(s.pointer.activeSelf());
  s.target.ChangeTarget(&s.c, true);  // adding switches it on again
  EXPECT_TRUE(s.pointer.activeSelf());
  s.w.step();
  EXPECT_TRUE(near(s.facing(), {-1, 0, 0}));
}

TEST(BobbingMarker, bobs_half_to_nine_tenths_over_four_seconds_and_spins_fifty_degrees_a_second) {
  engine::WorldConfig config;
  // At 0.05 s a frame, 20 frames make one second: 50 degrees of yaw and a quarter of the 80-frame
  // bob.
  config.frameDuration = 0.05f;
  engine::World w(config);
  engine::GameObject& holder = w.createObject("Pad");
  engine::GameObject& watched = w.createObject("Zone", &holder);
  engine::GameObject& marker = w.createObject("Marker", &holder);
  engine::GameObject& visible = w.createObject("Look", &marker);
  marker.setLocalPosition({1, 0, 2});
  marker.addComponent<Arrow>();
  // The bob is highest at frame 40 and lowest at 80. Frame 100 has the height of frame 20 again,
  // while the yaw has gone on from 50 to 250 degrees.
  struct Case {
    int frames;  // 20 a second
    float height;
    float yaw;  // degrees about the vertical
  } cases[] = {{20, 0.7f, 50}, {40, 0.9f, 100}, {60, 0.7f, 150}, {80, 0.5f, 200}, {100, 0.7f, 250}};
  int done = 0;
  for (const auto& c : cases) {
    for (; done < c.frames; ++done) w.step();
    EXPECT_NEAR(marker.localPosition().y, c.height, 1e-4f) << c.frames;
    EXPECT_NEAR(marker.localPosition().x, 1.0f, 1e-6f);
    // Yaw 0 faces +z and 90 faces +x, hence the sine for x and the cosine for z.
    const glm::vec3 expectedForward(std::sin(glm::radians(c.yaw)), 0.0f, std::cos(glm::radians(c.yaw)));
    EXPECT_LT(glm::distance(marker.forward(), expectedForward), 1e-4f) << c.frames;
  }
  EXPECT_TRUE(visible.activeSelf());
  watched.setActive(false);
  w.step();
  EXPECT_FALSE(visible.activeSelf());
  watched.setActive(true);
  w.step();
  EXPECT_TRUE(visible.activeSelf());
}

TEST(GuideMarker, stands_over_the_pointers_place_and_hides_when_there_is_none) {
  PointerScene s;
  engine::GameObject& marker = s.w.createObject("GuideMarker");
  engine::GameObject& arrow = s.w.createObject("Bob", &marker);
  auto& m = marker.addComponent<GuideMarker>();
  m.guide = engine::Ref<Target>(s.target);
  m.height = 3.0f;
  // The marker's height is added to the floor of the place: y 1 here plus 3 gives the 4 expected
  // below.
  s.b.setPosition({0, 1, 10});  // on a raised floor
  s.target.ChangeTarget(&s.a, true);
  s.target.ChangeTarget(&s.b, true);
  s.w.step();
  EXPECT_TRUE(arrow.activeSelf());
  EXPECT_TRUE(near(marker.position(), {10, 3, 0}));
  s.a.setPosition({12, 0, -4});  // a place that moves is followed
  s.w.step();
  EXPECT_TRUE(near(marker.position(), {12, 3, -4}));

  s.a.setActive(false);  // the step is done: the marker goes on to the next place
  // Two frames are run: the first drops the switched-off A from the queue, and by the end of the
  // second the marker stands over B.
  s.w.step();
  s.w.step();
  EXPECT_TRUE(arrow.activeSelf());
  EXPECT_TRUE(near(marker.position(), {0, 4, 10}));

  s.target.ChangeTarget(&s.b, false);  // the queue empties and the pointer switches itself off
  s.w.step();
  s.w.step();
  EXPECT_FALSE(s.pointer.activeSelf());
  EXPECT_FALSE(arrow.activeSelf());
  s.target.ChangeTarget(&s.c, true);
  s.w.step();
  EXPECT_TRUE(arrow.activeSelf());
  EXPECT_TRUE(near(marker.position(), {-10, 3, 0}));
}
