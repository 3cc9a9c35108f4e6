/*
 * Feeds scripted and hand-built frames to Input and checks what a game would see in each.
 * ScriptInput parses JSON events and beginFrame passes on those of one frame number, while apply
 * takes an InputFrame directly. The recorder tests join the two: what a live Input applied is
 * written as text, parsed again and replayed into a second Input that must show the same state.
 * Down and up edges last for one frame, so the tests feed their frames in rising order.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/world.h"
#include "support/scratch_folder.h"

namespace {

using engine::Input;
using engine::InputFrame;
using engine::ScriptInput;
using engine::Touch;

// Parses text the test expects to be valid. On an error the test fails with the parser's message,
// and an empty script is returned so that the caller does not dereference an empty optional.
ScriptInput script(const std::string& text) {
  std::string error;
  auto s = ScriptInput::parse(text, "input.json", &error);
  EXPECT_TRUE(s) << error;
  return s ? std::move(*s) : *ScriptInput::parse("[]", "empty", nullptr);
}

// The three primary answers as one value, so a single EXPECT_EQ compares them and prints all three
// when they differ.
struct PrimaryState {
  bool down, held, up;
  bool operator==(const PrimaryState&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PrimaryState& s) {
  return os << "{down " << s.down << ", held " << s.held << ", up " << s.up << "}";
}
PrimaryState primary(const Input& in) { return {in.primaryDown(), in.primaryHeld(), in.primaryUp()}; }

TEST(ScriptInput, a_press_is_held_from_its_frame_until_its_release) {
  ScriptInput s = script(R"([
    {"frame": 5, "type": "press", "x": 540, "y": 1200},
    {"frame": 6, "type": "move", "x": 840, "y": 1200},
    {"frame": 90, "type": "release", "x": 840, "y": 1250},
    {"frame": 100, "type": "key", "key": "C"}
  ])");
  EXPECT_EQ(s.lastFrame(), 100);

  Input in;
  // Runs one frame past the last event, to see the key of frame 100 gone again at 101.
  for (int frame = 1; frame <= 101; ++frame) {
    in.beginFrame(frame, s);
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Frame 5 is down and held, 6 to 89 are held alone, and 90 is up alone: the frame of the
    // release no longer counts as held.
    PrimaryState expected{frame == 5, frame >= 5 && frame < 90, frame == 90};
    EXPECT_EQ(primary(in), expected);
    // Before any event the pointer rests at the origin; afterwards it stays where it was left.
    const glm::vec2 at = frame < 5    ? glm::vec2(0, 0)
                         : frame == 5 ? glm::vec2(540, 1200)
                         : frame < 90 ? glm::vec2(840, 1200)
                                      : glm::vec2(840, 1250);
    EXPECT_EQ(in.pointer(), at);
    EXPECT_TRUE(in.touches().empty()) << "a mouse press is no touch";
    EXPECT_EQ(in.keyDown('C'), frame == 100);
    EXPECT_EQ(in.keyDown("c"), frame == 100) << "letters are case-insensitive";
    // A "key" event is a press and a release in one frame, so the key is held in frame 100 and not
    // in 101.
    EXPECT_EQ(in.keyHeld("C"), frame == 100);
  }
}

TEST(ScriptInput, a_press_and_release_in_one_frame_shows_all_three_edges) {
  ScriptInput s = script(R"([
    {"frame": 1, "type": "press", "x": 1, "y": 2},
    {"frame": 1, "type": "release", "x": 1, "y": 2}
  ])");
  Input in;
  in.beginFrame(1, s);
  // Held is true although the press is already over, so a game that polls held alone still notices
  // a tap shorter than a frame.
  EXPECT_EQ(primary(in), (PrimaryState{true, true, true}));
  in.beginFrame(2, s);
  EXPECT_EQ(primary(in), (PrimaryState{false, false, false}));
}

TEST(ScriptInput, keys_held_across_frames) {
  // The script and the queries spell the key differently (left, Left, LEFT), so both sides have to
  // arrive at the same name.
  ScriptInput s = script(R"([
    {"frame": 2, "type": "keydown", "key": "left"},
    {"frame": 4, "type": "keyup", "key": "Left"},
    {"frame": 4, "type": "key", "key": "Esc", "comment": "aliases are fine"}
  ])");
  Input in;
  struct Row {
    bool down, held, up;
  };
  // Frames 1 to 5 in order: Left goes down in 2, stays held in 3 and goes up in 4, where it is no
  // longer held.
  const Row rows[] = {{false, false, false}, {true, true, false}, {false, true, false},
                      {false, false, true}, {false, false, false}};
  for (int frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    in.beginFrame(frame, s);
    const Row& r = rows[frame - 1];
    EXPECT_EQ(in.keyDown("Left"), r.down);
    EXPECT_EQ(in.keyHeld("LEFT"), r.held);
    EXPECT_EQ(in.keyUp("Left"), r.up);
    // The script's Esc is found under Escape, and its "comment" field does not make the event
    // invalid.
    EXPECT_EQ(in.keyDown("Escape"), frame == 4);
  }
  // An unknown name simply reads as not pressed.
  EXPECT_FALSE(in.keyDown("NoSuchKey"));
}

TEST(ScriptInput, touches_have_phases_and_the_first_finger_is_the_primary_press) {
  ScriptInput s = script(R"([
    {"frame": 2, "type": "touch", "finger": 0, "phase": "began", "x": 100, "y": 200},
    {"frame": 3, "type": "touch", "finger": 1, "phase": "began", "x": 900, "y": 900},
    {"frame": 4, "type": "touch", "finger": 0, "phase": "moved", "x": 150, "y": 200},
    {"frame": 4, "type": "touch", "finger": 1, "phase": "moved", "x": 800, "y": 900},
    {"frame": 5, "type": "touch", "finger": 0, "phase": "stationary", "x": 150, "y": 200},
    {"frame": 6, "type": "touch", "finger": 0, "phase": "ended", "x": 160, "y": 210},
    {"frame": 7, "type": "touch", "finger": 1, "phase": "canceled", "x": 800, "y": 900}
  ])");
  using P = Touch::Phase;
  // What one frame must show: the touches in order with their phases, then the primary press and
  // the pointer that follow from them.
  struct Row {
    std::vector<std::pair<int, P>> touches;
    PrimaryState primary;
    glm::vec2 pointer;
  };
  // The first row is frame 1. A finger with no event in a frame reads Stationary, as finger 0 does
  // in frame 3. An ended or canceled finger is still listed in that frame and gone in the next.
  // The pointer follows finger 0, so it stays at 160, 210 while finger 1 is canceled at 800, 900.
  const Row rows[] = {
      {{}, {false, false, false}, {0, 0}},
      {{{0, P::Began}}, {true, true, false}, {100, 200}},
      {{{0, P::Stationary}, {1, P::Began}}, {false, true, false}, {100, 200}},
      {{{0, P::Moved}, {1, P::Moved}}, {false, true, false}, {150, 200}},
      {{{0, P::Stationary}, {1, P::Stationary}}, {false, true, false}, {150, 200}},
      {{{0, P::Ended}, {1, P::Stationary}}, {false, false, true}, {160, 210}},
      {{{1, P::Canceled}}, {false, false, false}, {160, 210}},
      {{}, {false, false, false}, {160, 210}},
  };
  Input in;
  for (int frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    in.beginFrame(frame, s);
    const Row& r = rows[frame - 1];
    // Ids and phases are compared here; of the positions, the pointer check covers those of finger
    // 0.
    std::vector<std::pair<int, P>> got;
    for (const Touch& t : in.touches()) got.emplace_back(t.fingerId, t.phase);
    EXPECT_EQ(got, r.touches);
    EXPECT_EQ(primary(in), r.primary) << "the second finger never takes the primary press";
    EXPECT_EQ(in.pointer(), r.pointer);
  }
}

TEST(Input, window_events_use_the_same_frame_struct) {
  Input in;
  InputFrame f;
  f.keyDown("p");
  f.touch(3, Touch::Phase::Began, {10, 10});
  // Both events fold into one touch that has the later position, so neither the start nor the
  // movement is lost.
  f.touch(3, Touch::Phase::Moved, {12, 10});
  in.apply(f);
  EXPECT_TRUE(in.keyDown("P"));
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Began) << "began wins over a move in its frame";
  EXPECT_EQ(in.touches()[0].position, glm::vec2(12, 10));
  // Finger 3 becomes the primary press because nothing else is pressed; its id does not have to be
  // 0.
  EXPECT_TRUE(in.primaryDown());

  // Key auto-repeat while held is not a new press.
  f.clear();
  // The key went down as "p" in the first frame and was not released, so this "P" is the same key
  // repeating.
  f.keyDown("P");
  in.apply(f);
  EXPECT_FALSE(in.keyDown("P"));
  EXPECT_TRUE(in.keyHeld("P"));

  // A mouse release while a finger holds the primary press does not end it.
  f.clear();
  f.release({0, 0});
  in.apply(f);
  EXPECT_TRUE(in.primaryHeld());
  EXPECT_FALSE(in.primaryUp());
}

// Everything a game can ask of Input after a frame, for comparing two runs.
std::string stateOf(const Input& in) {
  std::ostringstream os;
  os << in.primaryDown() << in.primaryHeld() << in.primaryUp() << " " << in.pointer().x << "," << in.pointer().y;
  for (const Touch& t : in.touches())
    os << " t" << t.fingerId << ":" << static_cast<int>(t.phase) << "@" << t.position.x << "," << t.position.y;
  // W, D and C are the real keys that the recorded frames below use.
  for (const char* k : {"W", "D", "C"}) os << " " << k << in.keyDown(k) << in.keyHeld(k) << in.keyUp(k);
  return os.str();
}

// apply reports in its second argument what took effect, and that is what gets recorded, not the
// raw frame. The parser refuses a press while one is held and a keyup of a key that is not held,
// so a recording with such no-ops in it would not load again.
TEST(InputRecorder, a_recording_replays_to_the_same_input_every_frame) {
  using P = Touch::Phase;
  // What a window might send, no-ops included: a second press while held, auto-repeat, a
  // release while not pressed, a keyup of a key never down, a name no keyboard here has.
  std::vector<InputFrame> frames(6);
  frames[0].move({10, 10});
  frames[0].keyDown("w");
  frames[1].press({20, 20});
  frames[1].keyDown("W");
  frames[1].keyDown("Bogus");
  frames[2].press({30, 30});
  frames[2].move({40, 40});
  // The finger lands while the mouse still holds the primary press, so two sources overlap across
  // frames.
  frames[2].touch(0, P::Began, {100, 100});
  frames[3].release({40, 40});
  frames[3].release({41, 41});
  frames[3].touch(0, P::Moved, {110, 100});
  frames[3].keyUp("W");
  frames[3].keyUp("D");
  frames[4].keyDown("C");
  // Down and up in the same frame: both edges have to survive the recording.
  frames[4].keyUp("C");
  frames[4].touch(0, P::Ended, {120, 100});
  const glm::ivec2 screens[] = {{540, 960}, {540, 960}, {540, 960}, {540, 960}, {600, 800}, {600, 800}};
  // These include values with no exact short decimal form and a zero, since each must come back
  // from the text unchanged.
  const float seconds[] = {1.0f / 60, 0.0213f, 0.1f / 3, 0.0f, 0.25f, 1.0f / 7};

  Input live;
  engine::InputRecorder recorder;
  std::vector<std::string> seen;
  InputFrame applied;
  for (int f = 0; f < 6; ++f) {
    live.apply(frames[f], &applied);
    // Frame numbers in a recording count from 1, hence f + 1 here and f - 1 in the replay.
    recorder.record(f + 1, applied, seconds[f], screens[f]);
    seen.push_back(stateOf(live));
  }
  // The sixth frame has no events but still counts, because its duration is recorded.
  EXPECT_EQ(recorder.frames(), 6);

  ScriptInput replay = script(recorder.text());
  EXPECT_EQ(replay.lastTimedFrame(), 6);
  Input again;
  // Starts at zero, so the replay has to supply the size in frame 1 to match 540 by 960.
  glm::ivec2 screen{0};
  for (int f = 1; f <= 6; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    InputFrame out;
    replay.poll(f, out);
    // The size is optional in a frame; without one the last size stays in force, here from frame 1
    // to 4 and from 5 to 6.
    if (out.screen) screen = *out.screen;
    EXPECT_EQ(screen, screens[f - 1]);
    EXPECT_EQ(replay.duration(f), seconds[f - 1]) << "bit for bit";
    again.apply(out);
    EXPECT_EQ(stateOf(again), seen[f - 1]);
  }
  // Past the end there is no duration at all, which differs from the recorded duration of zero in
  // frame 4.
  EXPECT_FALSE(replay.duration(7));
  EXPECT_FALSE(replay.wallClock()) << "a game without a wall clock records none";
  // A recorder that was given nothing still writes a valid, empty list of events.
  EXPECT_EQ(engine::InputRecorder().text(), "[]\n");
}

TEST(InputRecorder, keeps_the_wall_clock_the_game_started_at) {
  // Past 2038: an int would not hold it.
  constexpr std::int64_t kStart = 4'000'000'000;
  // The clock may be noted before the first frame or after it, and must be kept in both orders.
  for (bool framesFirst : {false, true}) {
    engine::InputRecorder recorder;
    if (framesFirst) recorder.record(1, {}, 0.02f, {540, 960});
    recorder.noteClock(kStart);
    std::string error;
    auto replay = ScriptInput::parse(recorder.text(), "rec.json", &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->wallClock(), kStart);
    // A clock is not a timed frame: the count is 0 with the clock alone and 1 with the frame
    // recorded above.
    EXPECT_EQ(replay->lastTimedFrame(), framesFirst ? 1 : 0);
  }
  // A world on the system clock hands its start to a recorder attached later.
  engine::WorldConfig config;
  config.systemWallClock = true;
  engine::World world(config);
  // Taken before the recorder is attached; the recording must hold exactly this value.
  const auto now = world.wallSeconds();
  ASSERT_TRUE(now);
  engine::InputRecorder recorder;
  world.setRecorder(&recorder);
  world.step();
  std::string error;
  auto replay = ScriptInput::parse(recorder.text(), "rec.json", &error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->wallClock(), now);
}

TEST(Input, let_go_releases_every_key_press_and_finger_held) {
  Input in;
  InputFrame f;
  f.press({5, 6});
  f.touch(3, Touch::Phase::Began, {7, 8});
  f.keyDown("A");
  f.keyDown("Left");
  in.apply(f);
  // letGo returns the releases as a frame, so they go through apply like other input and the game
  // sees the up edges.
  in.apply(in.letGo());
  EXPECT_TRUE(in.primaryUp());
  EXPECT_FALSE(in.primaryHeld());
  // The mouse press came first and owns the pointer, so it stays at 5, 6 and does not jump to the
  // finger at 7, 8.
  EXPECT_EQ(in.pointer(), glm::vec2(5, 6)) << "released where it was";
  ASSERT_EQ(in.touches().size(), 1u);
  // Canceled and not Ended, so a game can tell an interrupted touch from one the player finished.
  EXPECT_EQ(in.touches()[0].phase, Touch::Phase::Canceled);
  EXPECT_TRUE(in.keyUp("A"));
  EXPECT_TRUE(in.keyUp("Left"));
  EXPECT_FALSE(in.keyHeld("A"));
  // Nothing held: nothing to let go of.
  in.apply({});
  // The empty frame before this has dropped the canceled touch and the up edges, so no trace of
  // them may be released again.
  const InputFrame none = in.letGo();
  EXPECT_TRUE(none.pointer.empty() && none.touches.empty() && none.keys.empty());
}

TEST(ScriptInput, events_play_in_frame_order_whatever_the_file_order) {
  ScriptInput s = script(R"([
    {"frame": 9, "type": "release", "x": 3, "y": 3},
    {"frame": 2, "type": "press", "x": 1, "y": 1},
    {"frame": 2, "type": "move", "x": 2, "y": 2}
  ])");
  Input in;
  // The press puts the pointer at 1, 1 and the move then takes it to 2, 2; played the other way
  // round it would end at 1, 1.
  in.beginFrame(2, s);
  EXPECT_TRUE(in.primaryDown());
  EXPECT_EQ(in.pointer(), glm::vec2(2, 2)) << "file order is kept within a frame";
  in.beginFrame(9, s);
  EXPECT_TRUE(in.primaryUp());
}

TEST(ScriptInput, errors_name_the_file_the_event_and_the_field) {
  // A script that must be refused, with a part of the message it must give.
  struct Case {
    const char* text;
    const char* error;
  };
  // Event numbers count from 0 in file order, so the fourth event of the first case is event 3.
  // Presses and releases are matched in frame order instead: a release in frame 2 listed after a
  // press in frame 3 has no press before it, yet the message names it by its place in the file,
  // event 1.
  const Case cases[] = {
      {R"([{"frame":1,"type":"move","x":1,"y":1},{"frame":1,"type":"move","x":1,"y":1},
           {"frame":2,"type":"move","x":1,"y":1},{"frame":3,"type":"press","x":"a","y":1}])",
       R"(input.json: event 3: field "x" must be a number)"},
      {"[{\"frame\": 1, \"type\": \"press\", \"x\": 1", "input.json: not valid JSON"},
      {R"({"frame": 1})", "input.json: the top level must be a list of events"},
      {R"([5])", "input.json: event 0: must be an object"},
      {R"([{"type":"press","x":1,"y":1}])", R"(input.json: event 0: field "frame" is missing)"},
      {R"([{"frame":0,"type":"press","x":1,"y":1}])",
       R"(input.json: event 0: field "frame" must be a whole number from 1)"},
      {R"([{"frame":1.5,"type":"press","x":1,"y":1}])", R"(event 0: field "frame" must be)"},
      {R"([{"frame":1,"type":"click","x":1,"y":1}])", R"(event 0: field "type" must be one of)"},
      {R"([{"frame":1,"type":"press","x":1}])", R"(event 0: field "y" is missing)"},
      {R"([{"frame":1,"type":"press","x":1,"y":1,"X":2}])",
       R"(event 0: unknown field "X" for a "press" event)"},
      {R"([{"frame":1,"type":"key","key":"Foo"}])",
       R"(event 0: field "key": unknown key name "Foo")"},
      {R"([{"frame":1,"type":"key","key":7}])", R"(event 0: field "key" must be a string)"},
      {R"([{"frame":1,"type":"touch","finger":0,"phase":"lifted","x":1,"y":1}])",
       R"(event 0: field "phase" must be one of)"},
      {R"([{"frame":1,"type":"touch","finger":-1,"phase":"began","x":1,"y":1}])",
       R"(event 0: field "finger" must be a whole number from 0)"},
      {R"([{"frame":1,"type":"press","x":1,"y":1},{"frame":2,"type":"press","x":1,"y":1}])",
       "input.json: event 1: press while the press of event 0 is still held"},
      {R"([{"frame":3,"type":"press","x":1,"y":1},{"frame":2,"type":"release","x":1,"y":1}])",
       "input.json: event 1: release without a press before it"},
      {R"([{"frame":1,"type":"touch","finger":2,"phase":"moved","x":1,"y":1}])",
       "event 0: finger 2 is moved but not down"},
      {R"([{"frame":1,"type":"touch","finger":0,"phase":"began","x":1,"y":1},
           {"frame":2,"type":"touch","finger":0,"phase":"began","x":1,"y":1}])",
       "event 1: finger 0 began again while down since event 0"},
      {R"([{"frame":1,"type":"keyup","key":"C"}])", "event 0: keyup of \"C\" that is not held"},
      {R"([{"frame":1,"type":"press","x":1e39,"y":1}])", R"(event 0: field "x" must be a number within float range)"},
      {R"([{"frame":4294967297,"type":"press","x":1,"y":1}])", R"(event 0: field "frame" must be a whole number from 1 to 2147483647)"},
      {R"([{"frame":1,"type":"press","x":1,"y":1,"comment":[[[]]]}])", "not valid JSON (nested deeper than 3 levels"},
      {R"([{"frame":1,"type":"duration","seconds":0.1},{"frame":1,"type":"duration","seconds":0.2}])",
       "event 1: frame 1 already has a duration"},
      {R"([{"frame":1,"type":"duration","seconds":-0.1}])", R"(event 0: field "seconds" must not be negative)"},
      {R"([{"frame":1,"type":"duration","seconds":"fast"}])", R"(event 0: field "seconds" must be a number)"},
      {R"([{"frame":1,"type":"screen","width":0,"height":960}])",
       R"(event 0: field "width" must be a whole number from 1)"},
      {R"([{"frame":1,"type":"screen","width":540}])", R"(event 0: field "height" is missing)"},
      {R"([{"frame":1,"type":"screen","width":540,"height":99999}])", "event 0: a screen is at most 16384"},
      {R"([{"frame":1,"type":"clock","seconds":-5}])", R"(event 0: field "seconds" must be a whole number of seconds)"},
      {R"([{"frame":1,"type":"clock","seconds":1.5}])", R"(event 0: field "seconds" must be a whole number of seconds)"},
      {R"([{"frame":1,"type":"clock","seconds":1},{"frame":1,"type":"clock","seconds":2}])", "event 1: a recording has one clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // parse returns nothing on an error and puts the reason in the string. The reason is searched
    // for as a part, so several cases leave out the file name or the end of the message.
    EXPECT_FALSE(ScriptInput::parse(c.text, "input.json", &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ScriptInput, load_reads_a_file_and_names_it_in_errors) {
  test_support::ScratchFolder dir;
  const auto path = dir / "input.json";
  std::string error;
  // Nothing has been written yet, so this is the case of a missing file.
  EXPECT_FALSE(ScriptInput::load(path, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;

  test_support::writeBytes(path, R"([{"frame": 1, "type": "key", "key": "O"}])");
  auto s = ScriptInput::load(path, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->lastFrame(), 1);

  test_support::writeBytes(path, R"([{"frame": 1, "type": "key"}])");
  EXPECT_FALSE(ScriptInput::load(path, &error));
  // The path takes the place of the name given to parse; the rest of the message has the same
  // form.
  EXPECT_EQ(error, path.string() + R"(: event 0: field "key" is missing)");

  // A device that never ends is read only up to the limit.
  EXPECT_FALSE(ScriptInput::load("/dev/zero", &error));
  EXPECT_EQ(error, "/dev/zero: is larger than the limit of 32 MiB");
  // On POSIX systems a folder can be opened like a file and fails only when read, so it gets a
  // message of its own.
  EXPECT_FALSE(ScriptInput::load(dir.path(), &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

// Case is ignored and an alias such as esc leads to the full name. Text that names no key, such as
// CC, gives an empty result.
TEST(KeyNames, one_spelling_per_key) {
  EXPECT_EQ(engine::canonicalKeyName("c"), "C");
  EXPECT_EQ(engine::canonicalKeyName("ESCAPE"), "Escape");
  EXPECT_EQ(engine::canonicalKeyName("esc"), "Escape");
  EXPECT_EQ(engine::canonicalKeyName("space"), "Space");
  EXPECT_EQ(engine::canonicalKeyName("f12"), "F12");
  EXPECT_EQ(engine::canonicalKeyName("7"), "7");
  EXPECT_FALSE(engine::canonicalKeyName(""));
  EXPECT_FALSE(engine::canonicalKeyName("CC"));
}

}  // namespace
