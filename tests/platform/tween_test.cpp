/*
 * Pins down the tween engine's behaviour: timing, easing, callbacks, control through handles,
 * rotations, paths, loops, pooling and sequences. Time passes only when a test calls update(),
 * which advances the tweens in order of creation and runs setters and callbacks inside that call.
 * Most checks therefore capture local variables by reference and compare them after a known amount
 * of time. Handles are light references that may outlive their tween or even the engine, and
 * several tests use them in that state on purpose.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtx/norm.hpp>

#include "support/allocations.h"

namespace {

using engine::Ease;
using engine::LifeFlag;
using engine::LifeRef;
using engine::LoopMode;
using engine::PathType;
using engine::Sequence;
using engine::Tween;

bool sameRotation(const glm::quat& a, const glm::quat& b) {
  // The dot product is the cosine of half the angle between the rotations, so this limit accepts a
  // difference of about half a degree.
  return std::abs(glm::dot(a, b)) > 0.99999f;  // q and -q are the same rotation
}

class Tweens : public ::testing::Test {
 protected:
  std::vector<std::string> logLines;
  // Declared after `logLines`, so the engine is destroyed first and its log callback never points
  // at a vector that is already gone.
  engine::TweenEngine tweens{[this](const std::string& line) { logLines.push_back(line); }};

  void run(int updates, float dt) {
    for (int i = 0; i < updates; ++i) tweens.update(dt);
  }
};

// --- one update -----------------------------------------------------------------------------

TEST_F(Tweens, default_ease_is_out_quad_and_a_new_tween_advances_by_the_whole_first_frame) {
  float v = -1.0f;
  Tween t = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; });
  EXPECT_EQ(v, -1.0f) << "nothing is applied before the first update";
  tweens.update(0.5f);
  // Out-quad at half time is 1 - (1 - 0.5)^2 = 0.75. A linear default would give 0.5, and a tween
  // that skipped its first frame would give 0.
  EXPECT_FLOAT_EQ(v, 0.75f);
  EXPECT_FLOAT_EQ(t.elapsed(), 0.5f);
  EXPECT_FLOAT_EQ(t.duration(), 1.0f);
}

TEST_F(Tweens, setter_then_on_update_then_on_complete_in_the_same_update_then_removed) {
  std::vector<std::string> events;
  Tween t = tweens.value(2.0f, 4.0f, 0.3f, [&](float x) { events.push_back("set " + std::to_string(x)); });
  t.onUpdate([&] { events.push_back("update"); })
      .onComplete([&] {
        events.push_back("complete");
        EXPECT_FALSE(t.isActive()) << "inside its completion the tween already counts as finished";
      });
  tweens.update(0.2f);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "update");
  EXPECT_TRUE(t.isRunning());

  events.clear();
  // The total of 0.4 s passes the 0.3 s duration, so this update applies the exact end value 4,
  // not one beyond it.
  tweens.update(0.2f);
  EXPECT_EQ(events, (std::vector<std::string>{"set " + std::to_string(4.0f), "update", "complete"}));
  EXPECT_FALSE(t.isRunning());
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tweens.activeCount(), 0u);

  events.clear();
  tweens.update(0.2f);
  EXPECT_TRUE(events.empty()) << "a finished tween is gone";
}

TEST_F(Tweens, a_tween_created_during_an_update_starts_in_the_next_one) {
  float second = -1.0f;
  Tween follow;
  tweens.timer(0.1f).onComplete([&] {
    follow = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { second = x; });
    follow.setEase(Ease::Linear);
  });
  tweens.update(0.25f);
  EXPECT_EQ(second, -1.0f) << "not advanced in the update that created it";
  EXPECT_TRUE(follow.isRunning());
  tweens.update(0.25f);
  // The timer ended with 0.15 s to spare, but none of it goes to the new tween: it has 0.25 here,
  // not 0.4.
  EXPECT_FLOAT_EQ(second, 0.25f);
}

TEST_F(Tweens, later_tweens_are_applied_after_earlier_ones_on_the_same_target) {
  float scale = 0.0f;
  tweens.value(1.0f, 1.3f, 1.0f, [&](float x) { scale = x; });
  // Running from 5 to 5 gives a constant value, so the scale shows plainly which setter ran last.
  tweens.value(5.0f, 5.0f, 1.0f, [&](float x) { scale = x; });
  tweens.update(0.1f);
  EXPECT_EQ(scale, 5.0f);
}

TEST_F(Tweens, zero_or_negative_duration_completes_on_the_first_update_with_the_end_value) {
  for (const float duration : {0.0f, -2.0f}) {
    float v = 0.0f;
    int completions = 0;
    tweens.value(1.0f, 9.0f, duration, [&](float x) { v = x; }).onComplete([&] { ++completions; });
    tweens.update(0.016f);
    EXPECT_EQ(v, 9.0f) << duration;
    EXPECT_EQ(completions, 1) << duration;
  }
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(Tweens, a_tween_of_n_frames_ends_on_its_nth_update_at_every_common_frame_rate) {
  const float rates[] = {24, 25, 30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 165, 240};
  const float durations[] = {0.1f, 0.2f, 0.25f, 0.3f, 0.5f, 1.0f, 1.5f, 2.0f, 3.1f, 7.0f, 10.0f, 60.0f};
  int checked = 0;
  for (const float fps : rates) {
    for (const float duration : durations) {
      const double frames = static_cast<double>(duration) * fps;
      const int n = static_cast<int>(std::lround(frames));
      // For example 0.25 s is 15 frames at 60 fps and is checked, while at 50 fps it is 12.5
      // frames and is skipped.
      if (std::abs(frames - n) > 1e-3) continue;  // not a whole number of frames
      for (const int loops : {1, 3}) {
        SCOPED_TRACE(std::to_string(duration) + " s at " + std::to_string(fps) + " fps, " +
                     std::to_string(loops) + " play(s)");
        int completedOn = 0, updates = 0;
        float last = 0.0f;
        tweens.value(0.0f, 1.0f, duration, [&](float v) { last = v; })
            .setEase(Ease::Linear)
            .setLoops(loops)
            .onComplete([&] { completedOn = updates; });
        // The five spare updates let a late completion show up as a wrong count, and the limit
        // keeps a tween that never ends from hanging the test.
        while (completedOn == 0 && updates < loops * n + 5) {
          // Counted before the update, so the completion callback stores the number of the update
          // it runs in, starting at 1. That leaves 0 free to mean not completed yet.
          ++updates;
          // Most of these frame times have no exact float form, so their sum can fall a hair short
          // of the duration. The tween still has to end on update n, not n + 1, also after three
          // plays.
          tweens.update(1.0f / fps);
        }
        EXPECT_EQ(completedOn, loops * n);
        EXPECT_EQ(last, 1.0f);
        ++checked;
      }
    }
  }
  // Guards against the skip above quietly dropping nearly all the combinations.
  EXPECT_GT(checked, 100);
}

TEST_F(Tweens, a_frame_of_zero_scaled_time_advances_nothing) {
  int calls = 0;
  // With a duration of zero, even the smallest step forward would complete this tween, so silence
  // means that no time passed at all.
  Tween t = tweens.value(0.0f, 1.0f, 0.0f, [&](float) { ++calls; });
  tweens.update(0.0f);
  tweens.update(-1.0f);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(t.isRunning());
}

TEST_F(Tweens, delay_holds_the_tween_and_its_remainder_flows_into_the_first_play) {
  std::vector<float> seen;
  Tween t = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { seen.push_back(x); });
  t.setEase(Ease::Linear).setDelay(0.5f);
  tweens.update(0.3f);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(t.isRunning());
  tweens.update(0.3f);
  ASSERT_EQ(seen.size(), 1u);
  // 0.6 s have passed, of which the delay takes 0.5. The remaining 0.1 s of a linear one-second
  // play gives 0.1.
  EXPECT_NEAR(seen[0], 0.1f, 1e-5f);
}

TEST_F(Tweens, a_start_read_when_the_tween_first_plays) {
  glm::vec3 pos(0.0f);
  Tween t = tweens.value([&] { return pos; }, glm::vec3(10.0f, 0.0f, 0.0f), 1.0f,
                         [&](glm::vec3 p) { pos = p; });
  t.setEase(Ease::Linear).setDelay(1.0f);
  pos = glm::vec3(4.0f, 0.0f, 0.0f);  // something else moved the target during the delay
  tweens.update(1.5f);
  // Half a second into the play, halfway from 4 to 10 is 7. A start read at creation would have
  // given 5.
  EXPECT_NEAR(pos.x, 7.0f, 1e-4f);
}

// --- control --------------------------------------------------------------------------------

TEST_F(Tweens, kill_leaves_the_target_where_it_stands_and_runs_no_completion) {
  float v = 0.0f;
  bool completed = false;
  Tween t = tweens.value(0.0f, 10.0f, 1.0f, [&](float x) { v = x; });
  t.onComplete([&] { completed = true; });
  tweens.update(0.5f);
  const float stoppedAt = v;
  t.kill();
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tweens.activeCount(), 0u);
  // Five more seconds, far beyond the half second that was left, so a tween still alive would both
  // move and complete.
  run(10, 0.5f);
  EXPECT_EQ(v, stoppedAt);
  EXPECT_FALSE(completed);
  t.kill();  // again, on a stale handle
  // A default handle refers to no tween. Calls on it do nothing, and its queries answer false or
  // zero.
  Tween().kill();
  EXPECT_FALSE(Tween().isRunning());
  EXPECT_EQ(Tween().elapsed(), 0.0f);
}

TEST_F(Tweens, setting_the_completion_of_a_running_tween_replaces_the_old_one) {
  std::vector<std::string> done;
  Tween t = tweens.timer(1.0f);
  t.onComplete([&] { done.push_back("first"); });
  tweens.update(0.5f);
  t.onComplete([&] { done.push_back("second"); });
  tweens.update(0.6f);
  EXPECT_EQ(done, std::vector<std::string>{"second"});
}

TEST_F(Tweens, pause_holds_the_tween_and_play_resumes_where_it_stood) {
  float v = 0.0f;
  Tween t = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; });
  t.setEase(Ease::Linear);
  tweens.update(0.25f);
  t.pause();
  EXPECT_FALSE(t.isRunning());
  EXPECT_TRUE(t.isActive());
  // 1.25 s pass while only 0.75 s of play is left, so a pause that leaked time would finish the
  // tween.
  run(5, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_FLOAT_EQ(t.elapsed(), 0.25f);
  t.play();
  EXPECT_TRUE(t.isRunning());
  tweens.update(0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(Tweens, callbacks_may_kill_or_replace_their_own_tween) {
  int firstActionRuns = 0;
  int secondActionRuns = 0;
  int setterRuns = 0;
  Tween replacing = tweens.timer(10.0f);
  replacing.onUpdate([&] {
    ++firstActionRuns;
    // The running callback replaces itself. The new one must wait for the next update, so three
    // updates give one run of the first and two of the second.
    replacing.onUpdate([&] { ++secondActionRuns; });
  });
  Tween killing = tweens.value(0.0f, 1.0f, 10.0f, [&](float) { ++setterRuns; });
  // The setter comes before the update callback, so it runs once in the first update, and then the
  // kill stops the other two.
  killing.onUpdate([&] { killing.kill(); }).onComplete([] { FAIL() << "killed tweens never complete"; });
  run(3, 0.1f);
  EXPECT_EQ(firstActionRuns, 1);
  EXPECT_EQ(secondActionRuns, 2);
  EXPECT_EQ(setterRuns, 1);
  EXPECT_FALSE(killing.isActive());
}

// Tweens side by side with one ease are advanced together; a setter that changes a later one
// in the same update must still be seen by it, as if each were advanced on its own.
TEST_F(Tweens, a_setter_changing_a_later_tween_of_the_same_update_is_seen_by_it) {
  struct Case {
    const char* name;
    std::function<void(Tween&)> change;
    // For kill, pause and sequence 0.25 is the value left from the first update, since the tween
    // no longer advances on its own. For the new ease it is freshly computed from half the time,
    // 0.5 squared.
    float expected;  // the later tween's value after the changing update
  };
  // Declared before the cases because one of them captures it by reference. The loop gives it a
  // new sequence each round, after killAll() has ended the previous one.
  Sequence holder = tweens.sequence();
  const Case cases[] = {
      {"kill", [](Tween& t) { t.kill(); }, 0.25f},
      {"pause", [](Tween& t) { t.pause(); }, 0.25f},
      {"ease", [](Tween& t) { t.setEase(Ease::InQuad); }, 0.25f},  // linear 0.5 -> in-quad 0.25
      {"sequence", [&](Tween& t) { holder.append(t); }, 0.25f},
      {"nothing", [](Tween&) {}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tweens of the previous round have setters that refer to variables of that round. They
    // have to be gone before the next update runs.
    tweens.killAll();
    // The long wait in front keeps an appended tween from getting its turn during the test, so its
    // value stays put.
    holder = tweens.sequence().appendInterval(100.0f);
    std::vector<float> values(8, 0.0f);
    std::vector<Tween> later;
    bool changing = false;
    // Created before the others, so its setter runs first in an update and can change later[3]
    // before that one's turn.
    Tween first = tweens.value(0.0f, 1.0f, 1.0f, [&](float) {
      if (changing) c.change(later[3]);
    });
    first.setEase(Ease::Linear);
    for (int i = 0; i < 8; ++i) {
      later.push_back(tweens.value(0.0f, 1.0f, 1.0f, [&values, i](float x) { values[i] = x; }));
      later.back().setEase(Ease::Linear);
    }
    tweens.update(0.25f);
    changing = true;
    tweens.update(0.25f);
    EXPECT_FLOAT_EQ(values[3], c.expected);
    EXPECT_FLOAT_EQ(values[2], 0.5f) << "the earlier tweens of the run";
    EXPECT_FLOAT_EQ(values[4], 0.5f) << "the later tweens of the run";
  }
}

TEST_F(Tweens, a_tween_whose_target_is_gone_ends_quietly_with_one_log_line) {
  auto flag = std::make_shared<LifeFlag>();
  int sets = 0;
  int completions = 0;
  std::vector<Tween> onTarget;
  for (int i = 0; i < 5; ++i) {
    // The local `flag` is the sole owner of the life flag. The LifeRef only watches it and does
    // not keep it alive.
    onTarget.push_back(tweens.value(0.0f, 1.0f, 1.0f, [&](float) { ++sets; }, LifeRef(flag)));
    onTarget.back().onComplete([&] { ++completions; });
  }
  Tween unbound = tweens.timer(1.0f);  // no target: never ends this way
  tweens.update(0.1f);
  EXPECT_EQ(sets, 5);

  flag.reset();  // the object was destroyed
  sets = 0;
  run(20, 0.1f);
  EXPECT_EQ(sets, 0);
  EXPECT_EQ(completions, 0);
  for (const Tween& t : onTarget) EXPECT_FALSE(t.isActive());
  EXPECT_FALSE(unbound.isActive()) << "finished normally after 1 s";
  // Five tweens lost the same target, yet they share one line.
  EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(Tweens, a_target_is_seen_gone_however_and_whenever_it_ends) {
  // The target's end: before the tween exists, between updates (flag released or ended while
  // still held), or inside an update, in a callback of a tween that runs first.
  enum When { kBeforeCreation, kBetweenUpdates, kEndedWhileHeld, kDuringTheUpdate };
  for (const When when : {kBeforeCreation, kBetweenUpdates, kEndedWhileHeld, kDuringTheUpdate}) {
    SCOPED_TRACE(when);
    engine::TweenEngine engine;
    auto flag = std::make_shared<LifeFlag>();
    int sets = 0, earlierRuns = 0;
    if (when == kBeforeCreation) flag->end();
    Tween earlier = engine.timer(10.0f).onUpdate([&] {
      // The second update is the interesting one: `earlier` was created first, so the target ends
      // after the update has begun but before `bound` has its turn. The setter count must stay at
      // 1.
      if (++earlierRuns == 2 && when == kDuringTheUpdate) flag->end();
    });
    Tween bound = engine.value(0.0f, 1.0f, 1.0f, [&](float) { ++sets; }, LifeRef(flag));
    engine.update(0.1f);
    EXPECT_EQ(sets, when == kBeforeCreation ? 0 : 1);
    if (when == kBetweenUpdates) flag.reset();
    if (when == kEndedWhileHeld) flag->end();
    engine.update(0.1f);
    engine.update(0.1f);
    EXPECT_EQ(sets, when == kBeforeCreation ? 0 : 1) << "no setter once the target is gone";
    EXPECT_FALSE(bound.isActive());
    EXPECT_TRUE(earlier.isActive());
  }
}

// --- rotation -------------------------------------------------------------------------------

TEST_F(Tweens, euler_rotation_turns_each_axis_the_shorter_way) {
  struct Case {
    // `change` is the signed turn in degrees that the tween should make. From 350 to 10 that is
    // +20 and not -340, and 765 is two full turns plus 45, so from 0 it is +45.
    glm::vec3 from, to, change;
  };
  const Case cases[] = {
      {{0, 350, 0}, {0, 10, 0}, {0, 20, 0}},
      {{0, 0, 0}, {0, 270, 0}, {0, -90, 0}},
      {{0, 0, 0}, {0, 0, 180}, {0, 0, 180}},  // exactly half a turn keeps its direction
      {{0, 0, 0}, {765, -30, 0}, {45, -30, 0}},
      {{10, 20, 30}, {0, 0, 0}, {-10, -20, -30}},
      {{400, 0, 0}, {10, 0, 0}, {-30, 0, 0}},
  };
  for (const Case& c : cases) {
    glm::quat q(1, 0, 0, 0);
    tweens.eulerRotation(c.from, c.to, 1.0f, [&](glm::quat r) { q = r; }).setEase(Ease::Linear);
    // A quarter of the way tells the directions apart: 0 to 270 should stand at -22.5 degrees,
    // where the long way would be at 67.5. At the end both ways reach the same rotation.
    tweens.update(0.25f);
    EXPECT_TRUE(sameRotation(q, glm::quat(glm::radians(c.from + c.change * 0.25f))))
        << c.to.x << "," << c.to.y << "," << c.to.z;
    tweens.update(0.75f);
    EXPECT_TRUE(sameRotation(q, glm::quat(glm::radians(c.to))));
  }
}

TEST_F(Tweens, euler_angles_turn_about_x_then_y_then_z) {
  glm::quat q(1, 0, 0, 0);
  tweens.eulerRotation(glm::vec3(0), glm::vec3(30, 40, 50), 0.5f, [&](glm::quat r) { q = r; });
  tweens.update(1.0f);
  // In a quaternion product the rightmost factor turns first, so x stands last here.
  const glm::quat expected = glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 0, 1)) *
                             glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
  EXPECT_TRUE(sameRotation(q, expected));
}

// --- paths ----------------------------------------------------------------------------------

class Paths : public Tweens {
 protected:
  // Positions of a linear-eased path, one per update of `dt`, until it completes.
  std::vector<glm::vec3> trace(glm::vec3 current, std::vector<glm::vec3> waypoints, PathType type,
                               float dt) {
    // The first point is the position after one update, not the start, so index i holds the state
    // after i + 1 steps.
    std::vector<glm::vec3> points;
    bool completed = false;
    tweens.path(current, std::move(waypoints), 1.0f, type, [&](glm::vec3 p) { points.push_back(p); })
        .setEase(Ease::Linear)
        .onComplete([&] { completed = true; });
    for (int i = 0; i < 100000 && !completed; ++i) tweens.update(dt);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(completed);
    return points;
  }

  // Measures to the sampled points and not to the curve between them, so the result can only be as
  // fine as the step used for the trace.
  static float nearest(const std::vector<glm::vec3>& points, glm::vec3 p) {
    float best = 1e9f;
    for (const glm::vec3& q : points) best = std::min(best, glm::distance(p, q));
    return best;
  }

  // Adds up straight chords, which comes out slightly short on bends. Fewer than two points give
  // 0.
  static float pathLength(const std::vector<glm::vec3>& points) {
    float sum = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) sum += glm::distance(points[i - 1], points[i]);
    return sum;
  }
};

TEST_F(Paths, catmull_rom_passes_through_every_waypoint_at_constant_speed) {
  const std::vector<glm::vec3> wps = {{0, 0, 0}, {4, 0, 0}, {4, 0, 1}, {0, 3, 4}, {-6, 0, 0}};
  // Steps that are powers of two so that the updates add up to exactly one second.
  const std::vector<glm::vec3> fine = trace(wps[0], wps, PathType::CatmullRom, 1.0f / 1024);
  // The straight distances between the waypoints add up to about 18.6 units, so 1024 steps are
  // about 0.018 units each and some sample should fall within 0.02 of a waypoint.
  for (const glm::vec3& w : wps) EXPECT_LT(nearest(fine, w), 0.02f);
  EXPECT_EQ(fine.back(), wps.back()) << "ends exactly on the last waypoint";

  // Segments of 1 to 7 units: every step covers the same length of path. A step across a bend
  // measures as the shorter chord, hence the lower bound's slack.
  const float perStep = (glm::distance(wps[0], fine[0]) + pathLength(fine)) / 64.0f;
  const std::vector<glm::vec3> coarse = trace(wps[0], wps, PathType::CatmullRom, 1.0f / 64);
  ASSERT_EQ(coarse.size(), 64u);
  for (std::size_t i = 1; i < coarse.size(); ++i) {
    const float step = glm::distance(coarse[i - 1], coarse[i]);
    EXPECT_LT(step, perStep * 1.002f) << i;
    EXPECT_GT(step, perStep * 0.9f) << i;
  }
}

TEST_F(Paths, catmull_rom_takes_the_second_point_as_the_control_before_the_start) {
  // With the second point as the leading control, the first segment is
  // p(t) = ((5t^2 - 3t^3) / 2, 0, (t^3 - t^2) / 2), so p(0.5) = (0.4375, 0, -0.0625). A control
  // mirrored through the start instead would put it at (0.5625, 0, -0.0625).
  const std::vector<glm::vec3> points =
      trace({0, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, PathType::CatmullRom, 1.0f / 2048);
  // The two candidate points lie 0.125 apart in x, while the samples are about 0.001 apart, so the
  // tolerance is tight enough to separate them.
  EXPECT_LT(nearest(points, {0.4375f, 0, -0.0625f}), 0.002f);
}

TEST_F(Paths, the_current_position_goes_in_front_unless_it_is_the_first_waypoint) {
  struct Case {
    // When this differs from the first waypoint, the way from here to that waypoint is part of the
    // path and takes its share of the duration.
    glm::vec3 current;
    PathType type;
    glm::vec3 halfway;
  };
  const std::vector<glm::vec3> wps = {{0, 0, 0}, {0, 0, 10}};
  const Case cases[] = {
      {{5, 0, 0}, PathType::Linear, {0, 0, 2.5f}},  // 5 + 10 long, halfway is 7.5 along
      {{0, 0, 0}, PathType::Linear, {0, 0, 5}},
      {{0, 0, 0}, PathType::CatmullRom, {0, 0, 5}},
  };
  for (const Case& c : cases) {
    glm::vec3 pos(-1);
    tweens.path(c.current, wps, 1.0f, c.type, [&](glm::vec3 p) { pos = p; }).setEase(Ease::Linear);
    tweens.update(0.5f);
    EXPECT_LT(glm::distance(pos, c.halfway), 1e-3f) << pos.x << "," << pos.y << "," << pos.z;
    // The tween is only half done and its setter refers to this round's `pos`, so it must not live
    // into the next round.
    tweens.killAll();
  }
}

TEST_F(Paths, straight_segments_move_at_constant_speed_through_the_corners) {
  const std::vector<glm::vec3> wps = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 4, 8}};
  // The 16 units in 64 steps make 0.25 per step, and the corners at 4 and 8 units fall exactly on
  // steps 16 and 32. No step cuts a corner, so the straight distance between samples equals the
  // distance travelled.
  const std::vector<glm::vec3> points = trace(wps[0], wps, PathType::Linear, 1.0f / 64);
  ASSERT_EQ(points.size(), 64u);
  for (std::size_t i = 1; i < points.size(); ++i)
    EXPECT_NEAR(glm::distance(points[i - 1], points[i]), 0.25f, 1e-4f);
  EXPECT_EQ(points[15], glm::vec3(4, 0, 0));  // 4 of 16 units after 16 of 64 steps
  EXPECT_EQ(points[31], glm::vec3(4, 4, 0));
  EXPECT_EQ(points.back(), wps.back());
}

TEST_F(Paths, a_path_with_nothing_to_follow_stays_put_and_completes) {
  for (const PathType type : {PathType::CatmullRom, PathType::Linear}) {
    // back() needs at least one point, so the setter has to be called even when there is no way to
    // go. The next line covers a single waypoint equal to the current position.
    EXPECT_EQ(trace({1, 2, 3}, {}, type, 0.5f).back(), glm::vec3(1, 2, 3));
    EXPECT_EQ(trace({1, 2, 3}, {{1, 2, 3}}, type, 0.5f).back(), glm::vec3(1, 2, 3));
  }
}

// --- loops ----------------------------------------------------------------------------------

TEST_F(Tweens, loops_restart_or_yoyo_and_complete_after_the_last_play) {
  struct Case {
    LoopMode mode;
    // `at125` is the value after 1.25 s, a quarter into the second play. Restart is at 0.25 again,
    // while yoyo is on its way back at 1 - 0.25 = 0.75 and so ends at 0.
    float at125, end;
  };
  for (const Case c : {Case{LoopMode::Restart, 0.25f, 1.0f}, Case{LoopMode::Yoyo, 0.75f, 0.0f}}) {
    float v = -1.0f;
    int completions = 0;
    tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; })
        .setEase(Ease::Linear)
        .setLoops(2, c.mode)
        .onComplete([&] { ++completions; });
    run(5, 0.25f);
    EXPECT_NEAR(v, c.at125, 1e-5f);
    EXPECT_EQ(completions, 0);
    run(3, 0.25f);
    EXPECT_EQ(v, c.end);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(Tweens, an_endless_yoyo_keeps_updating_and_can_be_paused_and_played) {
  float v = 0.0f;
  int updates = 0;
  Tween pulse = tweens.value(1.0f, 1.2f, 0.5f, [&](float x) { v = x; });
  pulse.setLoops(-1, LoopMode::Yoyo).onUpdate([&] { ++updates; });
  // 100 s of half-second plays, about 200 turns, so drift or overshoot at the turning points would
  // have time to leave the range from 1 to 1.2.
  run(1000, 0.1f);
  EXPECT_EQ(updates, 1000);
  EXPECT_TRUE(pulse.isRunning());
  EXPECT_GE(v, 1.0f);
  EXPECT_LE(v, 1.2f);
  pulse.pause();
  const float held = v;
  run(10, 0.1f);
  EXPECT_EQ(updates, 1000);
  EXPECT_EQ(v, held);
  pulse.play();
  tweens.update(0.1f);
  EXPECT_EQ(updates, 1001);
  // elapsed() counts over all plays, not just the current one: 1000 updates and one more of 0.1 s.
  // The ten paused updates add nothing.
  EXPECT_NEAR(pulse.elapsed(), 100.1f, 1e-3f);
}

// --- pool -----------------------------------------------------------------------------------

TEST_F(Tweens, growing_past_the_reservation_logs_once_and_every_tween_still_works) {
  // Room for 4 tweens and 1 sequence, so both the 20 tweens and the second sequence outgrow it.
  tweens.reserve(4, 1);
  std::vector<float> values(20, 0.0f);
  for (int i = 0; i < 20; ++i)
    tweens.value(0.0f, static_cast<float>(i), 0.1f, [&values, i](float x) { values[i] = x; });
  Sequence a = tweens.sequence();
  Sequence b = tweens.sequence();
  EXPECT_EQ(logLines.size(), 2u) << "one line for tweens, one for sequences";
  EXPECT_EQ(tweens.activeCount(), 20u);
  tweens.update(0.2f);
  // Each setter captured its own index, so a mix-up while the pool grew would put a value in the
  // wrong place.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(values[i], static_cast<float>(i));
  // A sequence without steps has nothing to wait for and is over after one update.
  EXPECT_FALSE(a.isActive());
  EXPECT_FALSE(b.isActive());
}

TEST_F(Tweens, a_stale_handle_never_touches_the_tween_that_reuses_its_slot) {
  // With a single slot the next tween has to take the one just freed, which is the case where an
  // old handle could hit the wrong tween.
  tweens.reserve(1, 0);
  Tween old = tweens.timer(0.1f);
  tweens.update(0.2f);
  ASSERT_FALSE(old.isActive());

  float v = 0.0f;
  bool completed = false;
  Tween fresh = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; });
  fresh.onComplete([&] { completed = true; });
  EXPECT_TRUE(logLines.empty()) << "the freed slot was reused, the pool did not grow";

  old.pause();
  old.setEase(Ease::OutBounce);
  old.onComplete([] { FAIL(); });
  old.setLoops(-1);
  old.kill();
  EXPECT_FALSE(old.isActive());
  EXPECT_TRUE(fresh.isRunning());
  tweens.update(0.5f);
  // 0.75 is the default out-quad at half time, so neither the stale ease nor the stale pause got
  // through. The completion below rules out the endless loops and the kill.
  EXPECT_FLOAT_EQ(v, 0.75f);
  tweens.update(0.5f);
  EXPECT_TRUE(completed);
}

TEST(TweenEngine, handles_outliving_their_engine_are_harmless) {
  Tween t;
  Sequence s;
  {
    engine::TweenEngine tweens;
    t = tweens.timer(1.0f);
    s = tweens.sequence();
  }
  t.kill();
  t.play();
  EXPECT_FALSE(t.isActive());
  // Even on a dead sequence append() returns something to chain on, so callers need no check
  // between the calls.
  s.append(t).appendInterval(1.0f);
  EXPECT_FALSE(s.isRunning());
}

TEST_F(Tweens, kill_all_ends_everything_without_completions) {
  int completions = 0;
  for (int i = 0; i < 10; ++i) tweens.timer(1.0f).onComplete([&] { ++completions; });
  Sequence s = tweens.sequence();
  // This timer belongs to the sequence and is not advanced on its own, but killAll() has to end it
  // as well.
  s.append(tweens.timer(1.0f)).onComplete([&] { ++completions; });
  tweens.killAll();
  EXPECT_EQ(tweens.activeCount(), 0u);
  EXPECT_EQ(tweens.activeSequenceCount(), 0u);
  run(10, 1.0f);
  EXPECT_EQ(completions, 0);
}

TEST_F(Tweens, killing_the_tweens_of_a_target_leaves_the_others_running) {
  auto a = std::make_shared<LifeFlag>();
  auto b = std::make_shared<LifeFlag>();
  int completions = 0;
  Tween onA1 = tweens.timer(1.0f, LifeRef(a));
  Tween onA2 = tweens.value(0.0f, 1.0f, 1.0f, [](float) {}, LifeRef(a));
  Tween onB = tweens.timer(1.0f, LifeRef(b));
  Tween free = tweens.timer(1.0f);
  for (Tween* t : {&onA1, &onA2, &onB, &free}) t->onComplete([&] { ++completions; });
  EXPECT_EQ(tweens.killTweensOf(LifeRef(a)), 2u);
  // `free` has no target either, yet an empty reference must not match it, or this call would end
  // every unbound tween.
  EXPECT_EQ(tweens.killTweensOf(LifeRef()), 0u) << "an unbound target matches nothing";
  EXPECT_FALSE(onA1.isActive());
  EXPECT_FALSE(onA2.isActive());
  run(11, 0.1f);
  EXPECT_EQ(completions, 2) << "the tween of b and the free one complete";
}

TEST_F(Tweens, a_frame_of_thousands_of_running_tweens_allocates_nothing) {
  if (!test_support::allocationsCounted()) GTEST_SKIP() << "allocation counting unavailable";

  // Five tweens in each of 600 rounds make exactly 3000, so the pool has no reason to grow.
  tweens.reserve(3000, 200);
  float sinkF = 0.0f;
  glm::vec3 sinkV(0.0f);
  glm::quat sinkQ(1, 0, 0, 0);
  for (int i = 0; i < 600; ++i) {
    tweens.value(0.0f, 1.0f, 2.0f, [&](float x) { sinkF += x; }).setLoops(-1, LoopMode::Yoyo);
    tweens.value(glm::vec3(0), glm::vec3(1), 3.0f, [&](glm::vec3 v) { sinkV += v; })
        .onUpdate([&] { sinkF -= 1.0f; });
    tweens.eulerRotation(glm::vec3(0), glm::vec3(0, 270, 0), 3.0f, [&](glm::quat q) { sinkQ = q; });
    tweens.path(glm::vec3(0), {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, 3.0f, PathType::CatmullRom,
                [&](glm::vec3 v) { sinkV += v; });
    tweens.timer(1.0f + 0.001f * i).setLoops(-1);
  }
  // One update goes ahead of the count, so any setup done when a tween first plays is not
  // measured.
  tweens.update(0.016f);

  const long start = test_support::allocations();
  // Together with the update above this is 0.976 s, less than the shortest duration, so no tween
  // ends or loops and the count stays at 3000.
  run(60, 0.016f);
  EXPECT_EQ(test_support::allocations() - start, 0);
  EXPECT_EQ(tweens.activeCount(), 3000u);
  EXPECT_TRUE(logLines.empty());
}

// --- sequences ------------------------------------------------------------------------------

TEST_F(Tweens, a_sequence_plays_its_steps_one_after_another_carrying_left_over_time) {
  std::vector<std::string> events;
  float a = 0.0f, b = 0.0f;
  Tween first = tweens.value(0.0f, 1.0f, 0.5f, [&](float x) { a = x; });
  first.setEase(Ease::Linear).onComplete([&] { events.push_back("first done"); });
  Tween second = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { b = x; });
  second.setEase(Ease::Linear);
  Sequence s = tweens.sequence();
  // append() takes both tweens out of the engine's own run. From here they advance when the
  // sequence reaches them.
  s.append(first)
      .appendInterval(0.25f)
      .appendCallback([&] { events.push_back("call"); })
      .append(second)
      .onComplete([&] { events.push_back("sequence done"); });

  tweens.update(0.3f);
  EXPECT_NEAR(a, 0.6f, 1e-5f);
  EXPECT_EQ(b, 0.0f) << "a tween in a sequence waits for its turn";
  tweens.update(0.3f);  // first ends at 0.5, the wait runs 0.1 of its 0.25
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(events, std::vector<std::string>{"first done"});
  tweens.update(0.3f);  // the wait ends at 0.75, the call, then 0.15 into second
  EXPECT_EQ(events, (std::vector<std::string>{"first done", "call"}));
  EXPECT_NEAR(b, 0.15f, 1e-5f);

  s.pause();
  run(3, 0.3f);
  EXPECT_NEAR(b, 0.15f, 1e-5f);
  s.play();
  // `second` stands at 0.15 s and needs 0.85 s more, so it ends within the third of these updates,
  // and the sequence completes in that same update.
  run(3, 0.3f);
  EXPECT_EQ(b, 1.0f);
  EXPECT_EQ(events.back(), "sequence done");
  EXPECT_FALSE(s.isActive());
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(Tweens, killing_a_sequence_kills_the_tweens_it_still_holds_without_completion) {
  float v = 0.0f;
  int completions = 0;
  Tween move = tweens.value(0.0f, 1.0f, 1.0f, [&](float x) { v = x; });
  move.onComplete([&] { ++completions; });
  Tween later = tweens.timer(1.0f);
  later.onComplete([&] { ++completions; });
  Sequence s = tweens.sequence();
  s.append(move).append(later).onComplete([&] { ++completions; });
  // `move` is halfway and `later` has not begun, so the kill below has to reach both the running
  // step and a waiting one.
  tweens.update(0.5f);
  const float stoppedAt = v;
  s.kill();
  EXPECT_FALSE(move.isActive());
  EXPECT_FALSE(later.isActive());
  // The remaining steps needed 1.5 s and this gives 2.5 s, enough for any survivor to complete.
  run(5, 0.5f);
  EXPECT_EQ(v, stoppedAt);
  EXPECT_EQ(completions, 0);
}

TEST_F(Tweens, a_sequence_skips_a_step_whose_tween_was_killed) {
  bool reached = false;
  Tween doomed = tweens.timer(10.0f);
  Sequence s = tweens.sequence();
  s.append(doomed).appendCallback([&] { reached = true; });
  tweens.update(0.1f);
  doomed.kill();
  // One short update is enough: the sequence does not wait out the 10 s of the killed step, runs
  // the callback and, with no steps left, ends.
  tweens.update(0.1f);
  EXPECT_TRUE(reached);
  EXPECT_FALSE(s.isActive());
}

}  // namespace
