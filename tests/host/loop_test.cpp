// The frame loop both hosts drive, run without a window or a renderer.
#include "host/loop.h"

#include <gtest/gtest.h>

#include "support/scratch_folder.h"

namespace {

using test_support::ScratchFolder;

// A recorded script's stand-in: "C" goes down in frame 1.
struct Recorded : engine::InputSource {
  // The event is added only when the polled frame number is 1, so a test that polls frame 1 itself
  // and then steps a fresh world sees "C" twice.
  void poll(int frame, engine::InputFrame& out) override {
    if (frame == 1) out.keyDown("C");
  }
};

}  // namespace

// The cases run in order on one loop, because each expected time is the distance from the previous
// case's clock value. Three cases use up the limit of three frames.
TEST(FrameLoop, steps_by_measured_time_follows_the_drawable_and_stops_after_its_frames) {
  engine::World world;
  host::LiveInput input;
  host::FrameLoop loop(world, input, nullptr, {3, {}});
  struct Case {
    double now;
    // Zero means the time is measured from the clock; the endless loop below shows what a non-zero
    // value does.
    float fixed;
    float expectedDt;
  };
  // The first frame has no previous one: a 60th. Long gaps count as one second at most.
  const Case cases[] = {{100.0, 0.0f, 1.0f / 60.0f}, {100.05, 0.0f, 0.05f}, {130.0, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    // The third call still returns true although it is the last frame: the result tells that a
    // frame ran, while done() tells that the limit is reached.
    ASSERT_TRUE(loop.frame(c.now, {300, 600}, c.fixed));
    // 100.05 - 100.0 gives 0.05, while 130.0 - 100.05 is 29.95 and is cut to 1.
    EXPECT_NEAR(loop.lastFrameSeconds(), c.expectedDt, 1e-5) << "at " << c.now;
  }
  EXPECT_EQ(world.screenSize(), glm::ivec2(300, 600));
  EXPECT_TRUE(loop.done());
  // Past the limit the call is refused and steps nothing, which is why the world's count stays at
  // 3.
  EXPECT_FALSE(loop.frame(131.0, {300, 600}));
  EXPECT_EQ(world.frameCount(), 3);
  EXPECT_EQ(loop.exitCode(), 0);

  // Without a frame limit done() stays false. It drives the same world, so the size checked below
  // replaces the earlier 300 by 600.
  host::FrameLoop endless(world, input, nullptr);
  ASSERT_TRUE(endless.frame(0.0, {0, 0}, 0.25f));
  EXPECT_EQ(endless.lastFrameSeconds(), 0.25f) << "a fixed frame replaces the measured one";
  EXPECT_EQ(world.screenSize(), glm::ivec2(1, 1)) << "a minimised window still has a pixel";
  EXPECT_FALSE(endless.done());
}

TEST(FrameLoop, a_pause_flushes_the_store_silences_the_sound_and_the_time_away_is_not_game_time) {
  ScratchFolder dir;
  engine::WorldConfig config;
  // The store's prefs.json lands in this scratch folder, where the test can read it back after the
  // pause.
  config.dataDir = dir.path();
  engine::World world(config);
  host::LiveInput input;
  host::FrameLoop loop(world, input, nullptr);
  loop.frame(10.0, {100, 100});
  world.prefs().setInt("Coin", 1234);

  loop.pause();
  EXPECT_FALSE(world.prefs().dirty()) << "flushed at once: the system may end a hidden app";
  EXPECT_TRUE(world.audio().paused());
  EXPECT_TRUE(world.audio().recording()->paused());
  EXPECT_NE(test_support::readBytes(dir / "prefs.json").find("1234"), std::string::npos);
  // A paused frame returns true, so a host that loops on the result keeps running instead of
  // quitting.
  EXPECT_TRUE(loop.frame(20.0, {100, 100}));
  EXPECT_EQ(world.frameCount(), 1) << "nothing steps while paused";

  loop.resume();
  EXPECT_FALSE(world.audio().paused());
  // The last step was at 10.0. Measured from there the gap would be 490 s, cut to 1; resuming
  // makes this count as a first frame, a 60th.
  loop.frame(500.0, {100, 100});
  EXPECT_EQ(world.frameCount(), 2);
  EXPECT_NEAR(loop.lastFrameSeconds(), 1.0f / 60.0f, 1e-6);
  // Measuring starts again from the frame at 500.0, hence 0.1.
  loop.frame(500.1, {100, 100});
  EXPECT_NEAR(loop.lastFrameSeconds(), 0.1f, 1e-5);
}

TEST(FrameLoop, a_screenshot_that_cannot_be_written_makes_the_exit_code_1) {
  ScratchFolder dir;
  engine::World world;  // no renderer: no capture backend
  host::LiveInput input;
  // With a limit of 2 the second frame is the last one, so the request count goes from 0 to 1
  // there.
  host::FrameLoop loop(world, input, nullptr, {2, dir / "shot.png"});
  loop.frame(0.0, {10, 10});
  EXPECT_EQ(world.capture().requestCount(), 0) << "only the last frame is captured";
  loop.frame(0.1, {10, 10});
  EXPECT_EQ(world.capture().requestCount(), 1);
  EXPECT_EQ(loop.exitCode(), 1);
}

TEST(LiveInput, recorded_events_come_first_then_the_hosts_and_fingers_get_small_ids) {
  Recorded recorded;
  host::LiveInput input(&recorded);
  engine::World world;
  host::FrameLoop loop(world, input, nullptr);

  // Queued before the poll, yet it comes out second: the recorded source fills the frame first.
  input.pending().keyDown("Space");
  const int a = input.finger(7001, true);
  const int b = input.finger(42, true);
  // The flag decides what happens to an unknown finger: true assigns it an id, false only looks it
  // up and gives -1.
  EXPECT_EQ(input.finger(7001, false), a);
  EXPECT_EQ(input.finger(5, false), -1) << "an unknown finger is not made up";
  input.pending().touch(a, engine::Touch::Phase::Began, {5, 5});
  engine::InputFrame out;
  input.poll(1, out);
  ASSERT_EQ(out.keys.size(), 2u);
  EXPECT_EQ(out.keys[0].name, "C");
  EXPECT_EQ(out.keys[1].name, "Space");
  EXPECT_EQ(out.touches.size(), 1u);
  EXPECT_TRUE(input.pending().keys.empty()) << "each event is delivered once";

  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // Ids 0 and 1 are taken here. Freeing 0 lets finger 99 have it, and finger 100 gets 2 because 42
  // still holds 1.
  input.releaseFinger(7001);
  EXPECT_EQ(input.finger(99, true), 0) << "the lowest free id is reused";
  EXPECT_EQ(input.finger(100, true), 2);

  loop.frame(0.0, {10, 10});
  EXPECT_TRUE(world.input().keyDown("C")) << "the world reads its input through the loop's source";
}

TEST(FrameLoop, back_from_a_pause_the_first_frame_lets_go_of_what_was_held) {
  engine::World world;
  host::LiveInput input;
  host::FrameLoop loop(world, input, nullptr);
  const int finger = input.finger(77, true);
  input.pending().keyDown("W");
  input.pending().press({10, 20});
  input.pending().touch(finger, engine::Touch::Phase::Began, {30, 40});
  loop.frame(1.0, {100, 100});
  ASSERT_TRUE(world.input().keyHeld("W"));

  loop.pause();
  // While away: the releases happen where the game cannot see them, and other events pile up.
  input.pending().keyDown("D");
  input.pending().move({50, 50});
  // This frame steps nothing, so "D" and the move never reach the game through it.
  loop.frame(2.0, {100, 100});
  loop.resume();
  EXPECT_EQ(input.finger(77, false), -1) << "fingers down before the pause are forgotten";
  input.pending().keyDown("S");  // pressed after coming back
  loop.frame(3.0, {100, 100});

  const engine::Input& in = world.input();
  // No key release was queued by the test: the resumed loop supplies it, and likewise the pointer
  // release and the touch's end.
  EXPECT_TRUE(in.keyUp("W"));
  EXPECT_TRUE(in.primaryUp());
  EXPECT_EQ(in.pointer(), glm::vec2(10, 20)) << "what piled up while away is dropped";
  ASSERT_EQ(in.touches().size(), 1u);
  // The touch ends as Canceled, so the game can tell it from a finger that was really lifted.
  EXPECT_EQ(in.touches()[0].phase, engine::Touch::Phase::Canceled);
  // "D" was queued before resume() and is dropped; "S" was queued after it and arrives in the same
  // frame as the releases.
  EXPECT_FALSE(in.keyHeld("D"));
  EXPECT_TRUE(in.keyDown("S"));
  EXPECT_EQ(world.frameCount(), 2);
}
