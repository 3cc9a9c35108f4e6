// The input model game code reads each frame: the primary press (mouse button 0 or the first
// touch), the pointer, touches with phases, and keyboard keys by name. Events come from an
// InputSource (the window, or a recorded script for headless runs) as a plain InputFrame, and
// Input turns them into went-down / held / went-up state. Relies only on glm.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended, Canceled };
  int fingerId = 0;
  Phase phase = Phase::Began;
  glm::vec2 position{0.0f};  // screen pixels, origin top-left, y down
};

// One frame's raw events, in arrival order per list. Both the window and the script fill this.
// A physical touch is reported once, as touch events (a window must drop the mouse events its
// platform synthesises from touches); Input derives the primary press from the first finger.
struct InputFrame {
  struct Pointer {
    enum class Type { Press, Move, Release };
    Type type = Type::Move;
    glm::vec2 position{0.0f};
  };
  struct Key {
    std::string name;  // a key name as canonicalKeyName() knows it ("C", "Escape", "Left")
    bool down = true;  // false: released
  };
  std::vector<Pointer> pointer;
  std::vector<Touch> touches;  // each a change of one finger: its new phase and position
  std::vector<Key> keys;
  // The screen's new size in pixels, when it changes this frame (replayed recordings).
  std::optional<glm::ivec2> screen;

  void clear();
  void press(glm::vec2 p) { pointer.push_back({Pointer::Type::Press, p}); }
  void move(glm::vec2 p) { pointer.push_back({Pointer::Type::Move, p}); }
  void release(glm::vec2 p) { pointer.push_back({Pointer::Type::Release, p}); }
  void touch(int finger, Touch::Phase phase, glm::vec2 p) { touches.push_back({finger, phase, p}); }
  void keyDown(std::string name) { keys.push_back({std::move(name), true}); }
  void keyUp(std::string name) { keys.push_back({std::move(name), false}); }
};

// The one spelling of a key name ("c" -> "C", "escape" -> "Escape", "Esc" -> "Escape");
// nullopt for a name no keyboard here has. Names: A-Z, 0-9, F1-F12, Escape, Space, Enter,
// Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Left, Right, Up, Down, Shift,
// Control, Alt, Minus, Equals, Comma, Period, Slash.
std::optional<std::string> canonicalKeyName(std::string_view name);

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events of `frame` (counted from 1) to `out`.
  virtual void poll(int frame, InputFrame& out) = 0;
};

class Input {
 public:
  // Starts a frame: asks the source for this frame's events and applies them.
  void beginFrame(int frame, InputSource& source);
  // Starts a frame with events already gathered. With `applied`, also says what they did, as
  // events that replay to the same state from the same start: a press while the primary press
  // is held (or a release while it is not) only moves the pointer and becomes a move; a key
  // going down while held, or up while not held, and unknown key names are left out.
  void apply(const InputFrame& events, InputFrame* applied = nullptr);
  // Events that let go of everything held now: the mouse press, every finger (canceled), every
  // key. For a game coming back from a pause, whose releases happened while it was away.
  InputFrame letGo() const;

  bool primaryDown() const { return primaryDown_; }  // went down this frame
  bool primaryHeld() const { return primaryHeld_; }  // down now, or went down this frame
  bool primaryUp() const { return primaryUp_; }      // went up this frame
  glm::vec2 pointer() const { return pointer_; }     // last known pointer position
  // The finger that made the latest primary press (still in the frame it went up), or -1 when
  // that press was the mouse's or there was none. The pointer follows only this finger.
  int primaryFinger() const { return primaryFinger_; }
  const std::vector<Touch>& touches() const { return touches_; }

  // Keys by name, case-insensitive; an unknown name is never down.
  bool keyDown(std::string_view name) const;  // went down this frame
  bool keyHeld(std::string_view name) const;  // down now, or went down this frame
  bool keyUp(std::string_view name) const;    // went up this frame
  bool keyDown(char c) const { return keyDown(std::string_view(&c, 1)); }
  bool keyHeld(char c) const { return keyHeld(std::string_view(&c, 1)); }
  bool keyUp(char c) const { return keyUp(std::string_view(&c, 1)); }

 private:
  enum class PressedBy { None, Mouse, Touch };
  void applyTouch(const Touch& change);

  InputFrame scratch_;
  bool primaryDown_ = false;
  bool primaryHeld_ = false;
  bool primaryUp_ = false;
  PressedBy pressedBy_ = PressedBy::None;
  int primaryFinger_ = -1;
  glm::vec2 pointer_{0.0f};
  std::vector<Touch> touches_;
  std::set<std::string, std::less<>> keysHeld_, keysDown_, keysUp_;
};

// Replays recorded input from JSON: a list of events, each part of the input of its frame
// (frames count from 1):
//   {"frame": 5, "type": "press", "x": 540, "y": 1200}      primary press (mouse), held until
//   {"frame": 6, "type": "move", "x": 840, "y": 1200}       ... moves ...
//   {"frame": 90, "type": "release", "x": 840, "y": 1200}   ... its release
//   {"frame": 100, "type": "key", "key": "C"}               a tap: down and up in that frame
//   "keydown" / "keyup" with "key"                          a key held across frames
//   {"frame": 7, "type": "touch", "finger": 0, "phase": "began", "x": .., "y": ..}
//     phases: began, moved, stationary, ended, canceled
//   {"frame": 1, "type": "screen", "width": 540, "height": 960}   the screen size from then on
//   {"frame": 1, "type": "duration", "seconds": 0.0167}            how long the frame lasted
//   {"frame": 1, "type": "clock", "seconds": 1800000000}   the wall clock (Unix seconds) the
//     recorded game read at its start: a replay's wall clock starts there and runs with game time
// Recordings (InputRecorder) give every frame a duration; a headless run then steps each frame
// by it. Any event may carry a "comment" string. Errors name the file, the event's index in the
// list (from 0) and the field.
class ScriptInput : public InputSource {
 public:
  // A larger script is refused (so is a device that never ends, like /dev/zero).
  static constexpr std::size_t kMaxFileBytes = 32u << 20;
  static std::optional<ScriptInput> load(const std::filesystem::path& path, std::string* error);
  static std::optional<ScriptInput> parse(std::string_view text, std::string_view name,
                                          std::string* error);

  void poll(int frame, InputFrame& out) override;
  // The last frame that has an event (0 for an empty script).
  int lastFrame() const;
  std::size_t eventCount() const { return events_.size(); }
  // The recorded duration of a frame, if the script gives one.
  std::optional<float> duration(int frame) const;
  // The last frame with a duration (0 when the script gives none).
  int lastTimedFrame() const { return durations_.empty() ? 0 : durations_.rbegin()->first; }
  // The wall clock the recorded game started at, if the recording gives one.
  std::optional<std::int64_t> wallClock() const { return wallClock_; }

 private:
  struct Event {
    int frame = 1;
    enum class Kind { Pointer, Touch, Key, Screen } kind = Kind::Pointer;
    InputFrame::Pointer pointer;
    Touch touch;
    InputFrame::Key key;
    glm::ivec2 screen{0};
  };
  // Each event with its index in the file, so that messages can name it.
  using Numbered = std::vector<std::pair<Event, std::size_t>>;
  // parse()'s two steps: one file entry into events (or a duration), then the order checks.
  // Both throw the first problem found, phrased for the script's author.
  static void readEvent(const nlohmann::json& e, std::size_t index, Numbered& read,
                        std::map<int, float>& durations, std::optional<std::int64_t>& wallClock);
  static void checkOrder(const nlohmann::json& doc, const Numbered& read);

  std::vector<Event> events_;  // sorted by frame, file order kept within a frame
  std::map<int, float> durations_;
  std::optional<std::int64_t> wallClock_;
};

// Keeps what a world's input saw, frame by frame, as an input script that ScriptInput replays:
// each frame's duration, the screen size whenever it changed, and the events as Input applied
// them (Input::apply's `applied`), so that presses, releases and keys pass the script's order
// checks whatever a host sent. Touches are kept as sent: hosts report a finger's moves and its
// end only after its begin.
class InputRecorder {
 public:
  void record(int frame, const InputFrame& applied, float seconds, glm::ivec2 screen);
  int frames() const { return frames_; }
  // The wall clock the game read at game time 0 (Unix seconds), kept as the recording's clock,
  // so that a replay counts time away as the recorded game did.
  void noteClock(std::int64_t startedAt) { clock_ = startedAt; }
  // The JSON list, one event a line.
  std::string text() const;

 private:
  std::string text_;
  std::optional<glm::ivec2> screen_;
  std::optional<std::int64_t> clock_;
  int frames_ = 0;
};

}  // namespace engine
