#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/m_main.h"
#include "core/ui_manager.h"
#include "player/camera_back.h"
#include "player/floor_area.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "support/game_fixture.h"

using namespace game;
using testing_support::GameFixture;

namespace {

// Input written as a function of the frame number.
struct FnInput : engine::InputSource {
  std::function<void(int, engine::InputFrame&)> fn;
  void poll(int frame, engine::InputFrame& out) override {
    if (fn) fn(frame, out);
  }
};

// 1080x1920 screen on a 1080x1920 canvas: one pixel is one UI unit; the centre is (540, 960).
constexpr glm::vec2 kCentre{540.0f, 960.0f};

class PlayerFixture : public GameFixture {
 protected:
  void begin() {
    start(&input);
    steps(1);  // first frame: the level's components start
  }
  // Press at frame `at` in the centre, then hold the finger at centre + offset (screen pixels).
  void dragFrom(int at, glm::vec2 offset, int releaseAt = 1 << 30) {
    const int base = static_cast<int>(world->frameCount());
    input.fn = [=](int frame, engine::InputFrame& out) {
      const int f = frame - base;
      if (f == at) out.press(kCentre);
      if (f == at + 1) out.move(kCentre + offset);
      if (f == releaseAt) out.release(kCentre + offset);
    };
  }
  // A 200x200 button on the HUD canvas with its centre at screen (100, 100).
  void addButton() {
    engine::GameObject& canvas = *M_Main::main->ui->gameObject().child(0);
    engine::GameObject& button = world->createObject("Button", &canvas);
    button.addComponent<engine::UiRect>().size = {200, 200};
    button.addComponent<engine::Image>();
    button.setLocalPosition({-440, 860, 0});
  }
  // Holds `keys` from frame `at` (relative to now) and lets go of them at `releaseAt`.
  void holdKeys(std::vector<std::string> keys, int at, int releaseAt = 1 << 30) {
    const int base = static_cast<int>(world->frameCount());
    input.fn = [=](int frame, engine::InputFrame& out) {
      for (const auto& k : keys) {
        if (frame - base == at) out.keyDown(k);
        if (frame - base == releaseAt) out.keyUp(k);
      }
    };
  }
  bool stickShown() const { return UI_Control::ui_Control->gameObject().child(0)->activeSelf(); }
  engine::GameObject& root() { return PlayerMove::playerMove->gameObject(); }
  engine::Animator& anm() { return *PlayerMove::playerMove->anm; }

  FnInput input;
};

}  // namespace

TEST_F(PlayerFixture, drive_value_at_full_deflection_closes_in_by_a_sixth_per_frame) {
  begin();
  dragFrom(1, {300, 0});
  steps(1);
  EXPECT_EQ(UI_Control::speed, 0.0f);  // pressed without moving: the knob sits on the ring
  EXPECT_EQ(UI_Control::ui_Control->GetDir(), glm::vec3(0.0f));
  const float expected[] = {0.25f, 0.458f, 0.632f, 0.777f, 0.897f, 0.998f, 1.0f, 1.0f};
  for (float e : expected) {
    steps(1);
    EXPECT_NEAR(UI_Control::speed, e, 1e-3f);
  }
  EXPECT_NEAR(glm::length(UI_Control::ui_Control->GetDir()), 1.0f, 1e-4f);
}

TEST_F(PlayerFixture, dead_zone_and_boost_set_the_target) {
  struct Case {
    float deflection;
    float firstFrame;  // a sixth of the target at 60 frames per second
  } cases[] = {{3, 0.0f}, {5, 0.0f}, {6, 0.62f / 6}, {25, 1.0f / 6}, {49, 1.48f / 6}};
  for (const auto& c : cases) {
    begin();
    dragFrom(1, {c.deflection, 0});
    steps(2);
    EXPECT_NEAR(UI_Control::speed, c.firstFrame, 1e-4f) << c.deflection;
  }
}

TEST_F(PlayerFixture, ring_creeps_after_a_finger_beyond_fifty_units) {
  begin();
  dragFrom(1, {80, 0});
  steps(2);
  UI_Control& stick = *UI_Control::ui_Control;
  // Frame of the move: the previous direction was zero, so the ring has not moved yet.
  EXPECT_NEAR(stick.RingPosition().x, 0.0f, 1e-3f);
  EXPECT_NEAR(stick.KnobPosition().x, 50.0f, 1e-3f);
  steps(1);
  EXPECT_NEAR(stick.RingPosition().x, 5.0f, 1e-3f);
  EXPECT_NEAR(stick.KnobPosition().x, 55.0f, 1e-3f);
  steps(1);
  EXPECT_NEAR(stick.RingPosition().x, 10.0f, 1e-3f);
  EXPECT_LE(UI_Control::speed, 1.0f);
  steps(10);  // it creeps while the finger is 50 units or more away, then stops
  EXPECT_NEAR(stick.RingPosition().x, 35.0f, 1e-3f);
  EXPECT_NEAR(stick.KnobPosition().x, 80.0f, 1e-3f);
}

TEST_F(PlayerFixture, walks_eight_hundredths_per_physics_step_and_half_while_serving) {
  for (bool cut : {false, true}) {
    begin();
    dragFrom(1, {0, -300});  // up on the screen: world +z
    steps(20);               // drive value at 1
    ASSERT_FLOAT_EQ(UI_Control::speed, 1.0f);
    if (cut) PlayerMove::playerMove->CheckAnm();
    const glm::vec3 before = root().position();
    const long long n = world->physicsStepCount();
    steps(30);
    const float perStep = glm::distance(root().position(), before) / static_cast<float>(world->physicsStepCount() - n);
    EXPECT_NEAR(perStep, cut ? 0.04f : 0.08f, 1e-4f);
    EXPECT_GT(root().position().z, before.z);
    EXPECT_NEAR(anm().getFloat("Speed"), cut ? 0.5f : 1.0f, 1e-5f);
    EXPECT_TRUE(anm().getBool("Walk"));
    // The model turned to face +z.
    EXPECT_GT(glm::dot(PlayerMove::playerMove->Model()->forward(), glm::vec3(0, 0, 1)), 0.99f);
  }
}

TEST_F(PlayerFixture, no_walking_on_the_first_frame_of_a_press) {
  begin();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    if (frame - base == 1) out.press(kCentre);
  };
  steps(1);
  EXPECT_FALSE(PlayerMove::playerMove->Moving());
  steps(1);
  EXPECT_TRUE(PlayerMove::playerMove->Moving());
}

TEST_F(PlayerFixture, release_eases_the_walk_animation_out) {
  begin();
  dragFrom(1, {300, 0}, 30);
  steps(30);
  EXPECT_FALSE(anm().getBool("Walk"));
  // The slow-down starts from the last walking speed and has taken its first step already.
  const float first = anm().getFloat("Speed");
  EXPECT_GT(first, 0.8f);
  EXPECT_LT(first, 1.0f);
  steps(15);
  EXPECT_LT(anm().getFloat("Speed"), first);
  EXPECT_GT(anm().getFloat("Speed"), 0.0f);
  steps(20);
  EXPECT_NEAR(anm().getFloat("Speed"), 0.0f, 1e-5f);
  EXPECT_EQ(UI_Control::speed, 0.0f);
  const glm::vec3 p = root().position();
  steps(10);
  EXPECT_EQ(root().position(), p);
}

TEST_F(PlayerFixture, presses_that_begin_over_the_ui_do_not_walk) {
  begin();
  addButton();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    if (frame - base == 1) out.press({100, 100});
    if (frame - base == 2) out.move({400, 100});
  };
  steps(10);
  EXPECT_TRUE(UI_Manager::InUI);
  EXPECT_FALSE(PlayerMove::playerMove->Moving());
  EXPECT_NEAR(glm::length(root().position()), 0.0f, 1e-6f);
  EXPECT_FALSE(stickShown());
}

TEST_F(PlayerFixture, a_touch_dragged_off_a_button_shows_the_ring_where_it_began) {
  begin();
  addButton();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    const int f = frame - base;
    if (f == 1) out.touch(0, engine::Touch::Phase::Began, {100, 100});
    if (f == 2) out.touch(0, engine::Touch::Phase::Moved, {150, 100});  // still on the button
    if (f == 3) out.touch(0, engine::Touch::Phase::Moved, {400, 100});  // off it, 300 to the right
  };
  steps(2);
  EXPECT_TRUE(UI_Manager::InUI);
  EXPECT_FALSE(stickShown());
  steps(1);
  EXPECT_FALSE(UI_Manager::InUI);
  EXPECT_TRUE(stickShown());
  UI_Control& stick = *UI_Control::ui_Control;
  // The canvas point of screen (100, 100); the knob on the ring's edge towards the finger.
  EXPECT_NEAR(stick.RingPosition().x, -440.0f, 1e-3f);
  EXPECT_NEAR(stick.RingPosition().y, 860.0f, 1e-3f);
  EXPECT_NEAR(stick.KnobPosition().x, -390.0f, 1e-3f);
  steps(1);  // from there it creeps after the finger
  EXPECT_NEAR(stick.RingPosition().x, -435.0f, 1e-3f);
  EXPECT_NEAR(stick.RingPosition().y, 860.0f, 1e-3f);
  steps(5);
  EXPECT_TRUE(PlayerMove::playerMove->Moving());
  EXPECT_GT(root().position().x, 0.0f);
}

TEST_F(PlayerFixture, pulling_back_into_the_dead_zone_eases_the_walk_out_and_stops) {
  begin();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    const int f = frame - base;
    if (f == 1) out.press(kCentre);
    if (f == 2) out.move(kCentre + glm::vec2(40, 0));   // inside the ring: it stays put
    if (f == 30) out.move(kCentre + glm::vec2(3, 0));  // back near its centre, still held
  };
  steps(30);
  ASSERT_FLOAT_EQ(UI_Control::speed, 1.0f);
  float last = UI_Control::speed;
  int frames = 0;
  while (UI_Control::speed > 0.0f && frames < 60) {
    steps(1);
    ++frames;
    EXPECT_LE(UI_Control::speed, last);
    last = UI_Control::speed;
  }
  EXPECT_EQ(UI_Control::speed, 0.0f);
  EXPECT_GT(frames, 10) << "eases out, not at once";
  EXPECT_EQ(UI_Control::ui_Control->GetDir(), glm::vec3(0.0f));
  const glm::vec3 p = root().position();
  steps(1000);
  EXPECT_EQ(root().position(), p);
  EXPECT_TRUE(PlayerMove::playerMove->Moving());  // still held: walking on the spot
}

TEST_F(PlayerFixture, walking_keys_are_an_unseen_stick_at_full_deflection) {
  const float s = 0.70710678f;
  struct Case {
    std::vector<std::string> keys;
    glm::vec2 dir;  // x right, y up: world x and z
  } cases[] = {
      {{"W"}, {0, 1}},        {{"Up"}, {0, 1}},         {{"S"}, {0, -1}},    {{"Down"}, {0, -1}},
      {{"A"}, {-1, 0}},       {{"Left"}, {-1, 0}},      {{"D"}, {1, 0}},     {{"Right"}, {1, 0}},
      {{"W", "D"}, {s, s}},   {{"Down", "Left"}, {-s, -s}}, {{"W", "Right"}, {s, s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front() + (c.keys.size() > 1 ? "+" + c.keys.back() : ""));
    begin();
    holdKeys(c.keys, 1);
    // The same smoothing as a stick at full deflection from its first frame.
    for (float e : {0.25f, 0.458f, 0.632f, 0.777f, 0.897f, 0.998f, 1.0f}) {
      steps(1);
      EXPECT_NEAR(UI_Control::speed, e, 1e-3f);
      EXPECT_FALSE(stickShown());
    }
    const glm::vec3 d = UI_Control::ui_Control->GetDir();
    EXPECT_NEAR(d.x, c.dir.x, 1e-5f);
    EXPECT_NEAR(d.y, c.dir.y, 1e-5f);
    const glm::vec3 before = root().position();
    const long long n = world->physicsStepCount();
    steps(30);
    const glm::vec3 walked = (root().position() - before) / static_cast<float>(world->physicsStepCount() - n);
    EXPECT_NEAR(walked.x, c.dir.x * 0.08f, 1e-5f);
    EXPECT_NEAR(walked.z, c.dir.y * 0.08f, 1e-5f);
    EXPECT_TRUE(anm().getBool("Walk"));
  }
}

TEST_F(PlayerFixture, letting_go_of_the_keys_eases_out_like_a_release) {
  begin();
  holdKeys({"D"}, 1, 30);
  steps(30);
  EXPECT_FALSE(anm().getBool("Walk"));
  EXPECT_FALSE(PlayerMove::playerMove->Moving());
  EXPECT_EQ(UI_Control::speed, 0.0f);
  const float first = anm().getFloat("Speed");
  EXPECT_GT(first, 0.8f);
  EXPECT_LT(first, 1.0f);
  steps(35);
  EXPECT_NEAR(anm().getFloat("Speed"), 0.0f, 1e-5f);
  const glm::vec3 p = root().position();
  steps(10);
  EXPECT_EQ(root().position(), p);
  // Opposite keys cancel: no walking either.
  holdKeys({"A", "D"}, 1);
  steps(10);
  EXPECT_EQ(root().position(), p);
}

TEST_F(PlayerFixture, a_drag_takes_over_from_the_keys_while_it_is_held) {
  begin();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    const int f = frame - base;
    if (f == 1) out.keyDown("D");  // walking right, held throughout
    if (f == 20) out.press(kCentre);
    if (f == 21) out.move(kCentre + glm::vec2(0, -300));  // drag up: world +z
    if (f == 60) out.release(kCentre + glm::vec2(0, -300));
  };
  steps(20);
  const glm::vec3 a = root().position();
  EXPECT_GT(a.x, 0.5f);
  steps(40);
  const glm::vec3 b = root().position();
  EXPECT_TRUE(stickShown() || UI_Control::speed == 0.0f);
  EXPECT_GT(b.z - a.z, 1.5f);
  EXPECT_LT(b.x - a.x, 0.1f);
  steps(30);  // the drag let go; the key still held walks right again
  EXPECT_GT(root().position().x - b.x, 1.0f);
  EXPECT_FALSE(stickShown());
}

TEST_F(PlayerFixture, keys_walk_after_a_click_on_a_button) {
  begin();
  addButton();
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    const int f = frame - base;
    if (f == 1) out.press({100, 100});
    if (f == 2) out.release({100, 100});
    if (f == 5) out.keyDown("W");
  };
  steps(3);
  EXPECT_TRUE(UI_Manager::InUI);
  steps(20);
  EXPECT_GT(root().position().z, 0.5f);
}

TEST_F(PlayerFixture, camera_pans_to_two_targets_in_a_row_on_the_timeline) {
  begin();
  engine::GameObject& a = world->createObject("TargetA");
  a.setPosition({10, 0, 10});
  a.setLocalScale(glm::vec3(2.0f));
  engine::GameObject& b = world->createObject("TargetB");
  b.setPosition({-10, 0, 20});
  b.setActive(false);
  PlayerMove& p = *PlayerMove::playerMove;
  engine::GameObject& cam = p.mainCamera->gameObject();
  const glm::vec3 home = cam.position();
  p.cTarTrans.push_back(a);
  p.cTarTrans.push_back(b);

  // t = 0 is the first physics step after this point.
  const long long firstStep = world->physicsStepCount() + 1;
  while (world->physicsStepCount() < firstStep) world->step();
  const double t0 = world->fixedTime();
  auto at = [&](double t) {
    while (world->time() < t0 + t - 1e-6) world->step();
  };
  EXPECT_TRUE(p.LimitMove());
  at(0.45);
  EXPECT_EQ(cam.parent(), &root());
  at(0.55);
  EXPECT_EQ(cam.parent(), nullptr);  // detached and moving
  EXPECT_LT(a.localScale().x, 1e-6f);
  at(1.52);
  EXPECT_NEAR(glm::distance(cam.position(), glm::vec3(11, 10, 3)), 0.0f, 1e-3f);
  at(2.02);
  EXPECT_NEAR(a.localScale().x, 2.0f, 1e-4f);
  at(2.45);
  EXPECT_NEAR(glm::distance(cam.position(), glm::vec3(11, 10, 3)), 0.0f, 1e-3f);
  at(3.55);
  EXPECT_EQ(cam.parent(), &root());
  EXPECT_NEAR(glm::distance(cam.position(), home), 0.0f, 1e-3f);
  ASSERT_EQ(p.cTarTrans.size(), 1u);
  EXPECT_EQ(p.cTarTrans.front().get(), &b);
  // The second pan starts half a second after the physics step that follows the first's end.
  at(4.15);
  EXPECT_EQ(cam.parent(), nullptr);
  EXPECT_TRUE(b.activeSelf());
  at(7.6);
  EXPECT_TRUE(p.cTarTrans.empty());
  EXPECT_FALSE(p.LimitMove());
  EXPECT_EQ(cam.parent(), &root());
}

TEST_F(PlayerFixture, the_camera_comes_back_to_a_player_who_walked_away) {
  begin();
  engine::GameObject& a = world->createObject("Target");
  a.setPosition({5, 0, 5});
  PlayerMove& p = *PlayerMove::playerMove;
  engine::GameObject& cam = p.mainCamera->gameObject();
  const glm::vec3 offset = cam.position() - root().position();
  p.cTarTrans.push_back(a);
  dragFrom(1, {-300, 0});  // walk towards -x during the pan
  steps(60 * 4);
  EXPECT_LT(root().position().x, -5.0f);
  EXPECT_EQ(cam.parent(), &root());
  EXPECT_NEAR(glm::distance(cam.position(), root().position() + offset), 0.0f, 1e-3f);
}

TEST_F(PlayerFixture, coin_throw_flies_to_the_floor_and_is_destroyed) {
  begin();
  const std::size_t roots = world->rootCount();
  for (int i = 0; i < 20; ++i) PlayerMove::playerMove->OnLoseMoney();
  EXPECT_EQ(world->rootCount(), roots + 20);
  steps(10);
  EXPECT_EQ(world->rootCount(), roots + 20);
  steps(25);
  EXPECT_EQ(world->rootCount(), roots);
}

TEST_F(PlayerFixture, plane_ride_holds_the_player_and_ends_after_three_seconds) {
  begin();
  PlayerMove& p = *PlayerMove::playerMove;
  p.LetPlaneFly({3, 5, 4}, {3, 0, 10});
  EXPECT_TRUE(p.Flying());
  EXPECT_TRUE(anm().getBool("Fly"));
  steps(20);
  EXPECT_NEAR(root().position().x, 3.0f, 1e-4f);
  EXPECT_NEAR(root().position().z, 4.0f, 1e-4f);
  EXPECT_NEAR(root().position().y, 0.0f, 1e-6f);  // height unchanged
  EXPECT_TRUE(p.bz1->activeSelf());
  EXPECT_FALSE(p.paid->activeSelf());
  steps(170);
  EXPECT_FALSE(p.Flying());
  EXPECT_FALSE(anm().getBool("Fly"));
  EXPECT_FALSE(p.bz1->activeSelf());
  EXPECT_TRUE(p.paid->activeSelf());
}

TEST_F(PlayerFixture, only_the_finger_that_began_the_walk_steers_it) {
  begin();
  int clicks = 0;
  engine::GameObject& canvas = *M_Main::main->ui->gameObject().child(0);
  engine::GameObject& gear = world->createObject("Gear", &canvas);  // screen (100, 100)
  gear.addComponent<engine::UiRect>().size = {200, 200};
  gear.addComponent<engine::Image>();
  gear.addComponent<engine::Button>().addClickAction([&clicks] { ++clicks; });
  gear.setLocalPosition({-440, 860, 0});

  using P = engine::Touch::Phase;
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    const int f = frame - base;
    if (f == 1) out.touch(0, P::Began, kCentre);
    if (f == 2) out.touch(0, P::Moved, kCentre + glm::vec2(300, 0));  // walking to +x
    if (f == 30) out.touch(1, P::Began, {100, 100});                    // a second finger taps the gear
    if (f == 32) out.touch(1, P::Ended, {100, 100});
    if (f == 40) out.touch(1, P::Began, {540, 1700});                   // and then lands on the floor
    if (f == 41) out.touch(1, P::Moved, {540, 1900});                   // pulling down (to -z)
    if (f == 60) out.touch(0, P::Ended, kCentre + glm::vec2(300, 0));   // the walking finger lifts
  };
  steps(29);
  ASSERT_TRUE(PlayerMove::playerMove->Moving());
  const glm::vec3 ring = UI_Control::ui_Control->RingPosition();
  steps(4);
  EXPECT_EQ(clicks, 1) << "the second finger's tap reaches the button";
  EXPECT_TRUE(PlayerMove::playerMove->Moving()) << "while the first finger walks on";
  EXPECT_FALSE(UI_Manager::InUI);
  const glm::vec3 before = root().position();
  steps(20);
  // The ring creeps after the first finger, to the right, and nowhere else.
  EXPECT_NEAR(UI_Control::ui_Control->RingPosition().y, ring.y, 1e-4f) << "the stick keeps to the first finger";
  EXPECT_GT(root().position().x, before.x + 1.0f);
  EXPECT_NEAR(root().position().z, before.z, 1e-4f) << "a second finger on the floor is ignored";
  steps(8);
  EXPECT_FALSE(PlayerMove::playerMove->Moving()) << "the walking finger lifted; the other stays down";
  EXPECT_FALSE(stickShown());
  EXPECT_EQ(UI_Control::speed, 0.0f);
  steps(40);
  const glm::vec3 rest = root().position();
  steps(10);
  EXPECT_EQ(root().position(), rest);
}

// The level's floor, read from its FloorArea the way the game reads it: (min x, min z, max x,
// max z) of the box's top.
glm::vec4 floorOf() {
  engine::GameObject* level = M_Main::main->level->Instance();
  for (std::size_t i = 0; level && i < level->childCount(); ++i) {
    engine::GameObject& o = *level->child(i);
    if (!o.getComponent<FloorArea>()) continue;
    const glm::vec3 half = o.lossyScale() * 0.5f;
    return {o.position().x - half.x, o.position().z - half.z, o.position().x + half.x, o.position().z + half.z};
  }
  ADD_FAILURE() << "the level has no FloorArea";
  return glm::vec4(0.0f);
}

TEST_F(PlayerFixture, the_player_walks_to_the_floors_edge_and_along_it_but_never_off) {
  begin();
  root().setPosition({12.0f, 0.0f, 0.0f});  // between two wings: nothing in the way to the edge
  const glm::vec4 floor = floorOf();
  const float margin = 0.3f;
  dragFrom(1, {0, 300});  // down on the screen: world -z, towards the near edge
  const float walk = root().position().z - floor.y;
  steps(static_cast<int>(walk / 0.08f / 50.0f * 60.0f) + 120);
  EXPECT_NEAR(root().position().z, floor.y + margin, 0.1f) << "it walks right up to the edge";
  EXPECT_GE(root().position().z, floor.y + margin - 1e-4f);
  // Pressing on diagonally: it slides along the edge to +x, and stops at the corner.
  const float x0 = root().position().x;
  dragFrom(1, {300, 300});
  steps(60);
  EXPECT_GT(root().position().x, x0 + 1.0f);
  EXPECT_GE(root().position().z, floor.y + margin - 1e-4f);
  EXPECT_LE(root().position().x, floor.z - margin + 1e-4f);
}

// The set's blocks in the shipped level: the hall's wall, a bench, the departures board and a
// shop's kiosk stop the player where a person could not walk, and the walk slides along them;
// the hall's doors let the player through to the next airport's gate.
TEST_F(PlayerFixture, the_sets_blocks_stop_the_walk_which_slides_along_them) {
  begin();
  engine::GameObject& level = *M_Main::main->level->Instance();
  struct Case {
    const char* block;  // under the wing; empty: the doors, where nothing stops the walk
    glm::vec2 from;     // wing-local, in front of it (hall side); the walk goes to -z
  };
  const Case cases[] = {{"Set/Blocks/WallL", {-3.0f, -3.0f}}, {"Set/Blocks/WallR", {1.1f, -3.0f}},
                        {"Set/Blocks/BenchL", {-6.0f, -2.0f}}, {"Set/Board/Block", {-7.9f, -1.5f}},
                        {"Shops/Manager/Kiosk/Block", {-3.5f, 2.0f}}, {"", {0.0f, -3.0f}}};
  for (const char* wing : {"Airport/Wing0", "Airport/Wing1", "Airport/Wing2"}) {
    engine::GameObject& w = *level.find(wing);
    w.find("Shops/Manager")->setActive(true);  // its kiosk stands once the shop is built
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(wing) + " " + (*c.block ? c.block : "the doors"));
      const glm::vec3 from = w.position() + glm::vec3(c.from.x, 0.0f, c.from.y);
      glm::vec3 p = from;
      for (int i = 0; i < 120; ++i) p = FloorArea::Walk(p, {0.0f, 0.0f, -0.05f});
      if (!*c.block) {
        EXPECT_NEAR(p.z, from.z - 6.0f, 1e-3f) << "through the doors";
        continue;
      }
      const engine::GameObject& o = *w.find(c.block);
      const FloorBlock& block = *o.getComponent<FloorBlock>();
      EXPECT_TRUE(block.Contains(o.position()));
      // Walked right up to it, and stopped short of it...
      EXPECT_FALSE(block.Contains(p));
      EXPECT_NEAR(p.z, o.position().z + o.lossyScale().z * 0.5f + block.margin, 0.06f);
      // ...and pushing on diagonally slides along it.
      const glm::vec3 at = p;
      for (int i = 0; i < 20; ++i) p = FloorArea::Walk(p, {0.05f, 0.0f, -0.05f});
      EXPECT_GT(p.x, at.x + 0.5f);
      EXPECT_NEAR(p.z, at.z, 1e-4f);
    }
  }
}
