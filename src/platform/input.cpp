/*
 * Turns pointer, touch and key events into per-frame state the game can query, and reads and
 * writes scripts of such events as JSON. Each frame a source fills an InputFrame, which
 * Input::apply merges into what is already held; mouse and touch share one primary pointer, owned
 * by whichever pressed first. ScriptInput checks a whole script before handing it out, then serves
 * its events frame by frame as a source. InputRecorder writes frames in the format
 * ScriptInput::parse reads, so both directions share the phase and key names here.
 */
#include "platform/input.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/json_input.h"

namespace engine {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lower-case spelling -> canonical name; a constant table built on first use.
const std::map<std::string, std::string, std::less<>>& keyTable() {
  static const auto table = [] {
    std::map<std::string, std::string, std::less<>> t;
    for (char c = 'A'; c <= 'Z'; ++c) t[lower(std::string(1, c))] = std::string(1, c);
    for (char c = '0'; c <= '9'; ++c) t[std::string(1, c)] = std::string(1, c);
    // Appending, not "F" + std::to_string(i): GCC 12 warns falsely (-Wrestrict) about the latter.
    for (int i = 1; i <= 12; ++i) t[std::string("f").append(std::to_string(i))] = std::string("F").append(std::to_string(i));
    for (const char* name :
         {"Escape", "Space", "Enter", "Tab", "Backspace", "Delete", "Insert", "Home", "End",
          "PageUp", "PageDown", "Left", "Right", "Up", "Down", "Shift", "Control", "Alt", "Minus",
          "Equals", "Comma", "Period", "Slash"}) {
      t[lower(name)] = name;
    }
    // Extra spellings lead to the same canonical name, so "ctrl" and "Control" are one key
    // everywhere. Keys of this table must be lower case, as lookups are.
    t["esc"] = "Escape";
    t["return"] = "Enter";
    t["ctrl"] = "Control";
    return t;
  }();
  return table;
}

// These words are the script format: phaseFromName and InputRecorder both use them, so changing
// one breaks existing scripts.
const char* phaseName(Touch::Phase p) {
  switch (p) {
    case Touch::Phase::Began: return "began";
    case Touch::Phase::Moved: return "moved";
    case Touch::Phase::Stationary: return "stationary";
    case Touch::Phase::Ended: return "ended";
    case Touch::Phase::Canceled: return "canceled";
  }
  return "?";
}

std::optional<Touch::Phase> phaseFromName(std::string_view s) {
  for (auto p : {Touch::Phase::Began, Touch::Phase::Moved, Touch::Phase::Stationary,
                 Touch::Phase::Ended, Touch::Phase::Canceled}) {
    if (s == phaseName(p)) return p;
  }
  return std::nullopt;
}

bool ending(Touch::Phase p) { return p == Touch::Phase::Ended || p == Touch::Phase::Canceled; }

}  // namespace

// "CTRL" is lowered to "ctrl" and gives "Control"; a name not in the table gives nullopt.
std::optional<std::string> canonicalKeyName(std::string_view name) {
  const auto& table = keyTable();
  auto it = table.find(lower(name));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void InputFrame::clear() {
  pointer.clear();
  touches.clear();
  keys.clear();
  screen.reset();
}

// ---------------------------------------------------------------------------------------------
// Input

void Input::beginFrame(int frame, InputSource& source) {
  // Sources add to the frame, so last frame's events must go first.
  scratch_.clear();
  source.poll(frame, scratch_);
  apply(scratch_);
}

// The down and up flags last one call, while the held state carries over. If `applied` is given it
// receives the events as they took effect, fit for recording. It must not be the same object as
// `events`, because it is cleared before `events` is read.
void Input::apply(const InputFrame& events, InputFrame* applied) {
  primaryDown_ = false;
  primaryUp_ = false;
  keysDown_.clear();
  keysUp_.clear();
  if (applied) {
    applied->clear();
    applied->screen = events.screen;
  }

  // A touch that ended last frame is gone; the others stand still until an event says otherwise.
  std::erase_if(touches_, [](const Touch& t) { return ending(t.phase); });
  // Must follow the erase above: resetting first would hide which touches had ended, and they
  // would stay forever.
  for (Touch& t : touches_) t.phase = Touch::Phase::Stationary;

  for (const InputFrame::Pointer& e : events.pointer) {
    pointer_ = e.position;
    bool took = false;
    switch (e.type) {
      case InputFrame::Pointer::Type::Press:
        // A press is taken only while nothing holds the primary pointer, so a mouse press during a
        // touch does not start a second one.
        if (pressedBy_ == PressedBy::None) {
          pressedBy_ = PressedBy::Mouse;
          // No finger owns a mouse press.
          primaryFinger_ = -1;
          primaryDown_ = true;
          took = true;
        }
        break;
      case InputFrame::Pointer::Type::Move:
        took = true;
        break;
      case InputFrame::Pointer::Type::Release:
        // A release ends only a press the mouse made; it cannot lift a finger's.
        if (pressedBy_ == PressedBy::Mouse) {
          pressedBy_ = PressedBy::None;
          primaryUp_ = true;
          took = true;
        }
        break;
    }
    // An ignored press or release still moved pointer_, so it is passed on as a move. A press at
    // (10, 20) while a finger is down becomes a move to (10, 20), and a replay sees the same
    // position without an unmatched press.
    if (applied) applied->pointer.push_back(took ? e : InputFrame::Pointer{InputFrame::Pointer::Type::Move, e.position});
  }
  // Touches come after the mouse: when both press in one frame the mouse gets the primary pointer,
  // and a mouse release makes room for a finger that begins in the same frame.
  for (const Touch& change : events.touches) applyTouch(change);
  if (applied) applied->touches = events.touches;
  // A press and release within one frame leave pressedBy_ at None; adding primaryDown_ makes that
  // frame still read as held.
  primaryHeld_ = pressedBy_ != PressedBy::None || primaryDown_;

  for (const InputFrame::Key& k : events.keys) {
    auto known = canonicalKeyName(k.name);
    // An unknown key keeps its given name so that its release finds its press. The queries below
    // cannot ask for it, and it is left out of `applied` because the script parser refuses unknown
    // names.
    std::string name = known.value_or(k.name);
    bool took = false;
    if (k.down) {
      // Auto-repeat from a held key is not a new press.
      if (keysHeld_.insert(name).second) {
        keysDown_.insert(name);
        took = true;
      }
    } else if (keysHeld_.erase(name) > 0) {
      keysUp_.insert(name);
      took = true;
    }
    // Last use of name, after the sets have taken their copies, so it can be moved from.
    if (applied && took && known) applied->keys.push_back({std::move(name), k.down});
  }
}

// Builds the events that would end everything held, without changing this object; the state
// changes when the frame is applied.
InputFrame Input::letGo() const {
  InputFrame f;
  if (pressedBy_ == PressedBy::Mouse) f.release(pointer_);
  for (const Touch& t : touches_) {
    // A touch that has already ended is skipped: apply would erase it first and then take the
    // cancel for a new finger.
    if (!ending(t.phase)) f.touch(t.fingerId, Touch::Phase::Canceled, t.position);
  }
  for (const std::string& k : keysHeld_) f.keyUp(k);
  return f;
}

void Input::applyTouch(const Touch& change) {
  auto it = std::find_if(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.fingerId == change.fingerId; });
  bool isNew = it == touches_.end();
  if (isNew) {
    // A finger first seen moving or ending still counts as having begun this frame.
    touches_.push_back({change.fingerId, change.phase, change.position});
    it = touches_.end() - 1;
    // Only a finger not seen before can take the primary pointer. When the primary finger lifts,
    // another one still down does not inherit it.
    if (pressedBy_ == PressedBy::None && !ending(change.phase)) {
      pressedBy_ = PressedBy::Touch;
      primaryFinger_ = change.fingerId;
      primaryDown_ = true;
    }
  } else {
    it->position = change.position;
    // Within one frame the strongest news wins: an end over a begin over a move over standing.
    if (ending(change.phase) || it->phase == Touch::Phase::Stationary) {
      it->phase = change.phase;
    } else if (change.phase == Touch::Phase::Began && it->phase == Touch::Phase::Moved) {
      it->phase = Touch::Phase::Began;
    }
  }
  // Only the primary finger steers pointer_. This also runs for a finger that became primary just
  // above, so the press has its position at once.
  if (pressedBy_ == PressedBy::Touch && change.fingerId == primaryFinger_) {
    pointer_ = change.position;
    if (ending(change.phase)) {
      pressedBy_ = PressedBy::None;  // primaryFinger_ still names it in this frame
      primaryUp_ = true;
    }
  }
}

bool Input::keyDown(std::string_view name) const {
  auto key = canonicalKeyName(name);
  return key && keysDown_.count(*key) > 0;
}

bool Input::keyHeld(std::string_view name) const {
  auto key = canonicalKeyName(name);
  // keysDown_ is included because a key tapped within one frame has already left keysHeld_ but
  // should read as held for that frame.
  return key && (keysHeld_.count(*key) > 0 || keysDown_.count(*key) > 0);
}

bool Input::keyUp(std::string_view name) const {
  auto key = canonicalKeyName(name);
  return key && keysUp_.count(*key) > 0;
}

// ---------------------------------------------------------------------------------------------
// ScriptInput

namespace {

using nlohmann::json;

// Carries the first problem found up to parse(), already phrased for the script's author.
struct ScriptError {
  std::string message;
};

// Typed access to one event's fields: each getter returns a checked value or throws ScriptError
// naming the event by its position in the list, counted from 0. It refers to the JSON and must not
// outlive it.
class EventReader {
 public:
  EventReader(const json& e, std::size_t index) : e_(e), index_(index) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptError{"event " + std::to_string(index_) + ": " + what};
  }
  const json& field(const char* name) const {
    auto it = e_.find(name);
    if (it == e_.end()) fail("field \"" + std::string(name) + "\" is missing");
    return *it;
  }
  float number(const char* name) const {
    auto v = jsonFloat(field(name));
    if (!v) fail("field \"" + std::string(name) + "\" must be a number within float range");
    return *v;
  }
  // A whole number of seconds on the Unix clock, which outgrows an int in 2038.
  std::int64_t unixSeconds(const char* name) const {
    const json& v = field(name);
    // An integer too big for int64 turns negative in the conversion, so the same test refuses it.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0) fail("field \"" + std::string(name) + "\" must be a whole number of seconds, 0 or more");
    return v.get<std::int64_t>();
  }
  int integer(const char* name, int min) const {
    auto v = jsonInt(field(name), min);
    if (!v) {
      fail("field \"" + std::string(name) + "\" must be a whole number from " + std::to_string(min) +
           " to " + std::to_string(std::numeric_limits<int>::max()));
    }
    return *v;
  }
  std::string text(const char* name) const {
    const json& v = field(name);
    if (!v.is_string()) fail("field \"" + std::string(name) + "\" must be a string");
    return v.get<std::string>();
  }
  // Refuses fields the type does not use, so a misspelt name is reported instead of ignored.
  // "frame", "type" and "comment" are allowed on all types.
  void onlyFields(std::initializer_list<const char*> allowed, const std::string& type) const {
    for (auto it = e_.begin(); it != e_.end(); ++it) {
      bool known = it.key() == "frame" || it.key() == "type" || it.key() == "comment";
      for (const char* a : allowed) known = known || it.key() == a;
      if (!known) fail("unknown field \"" + it.key() + "\" for a \"" + type + "\" event");
    }
    if (auto c = e_.find("comment"); c != e_.end() && !c->is_string()) {
      fail("field \"comment\" must be a string");
    }
  }

 private:
  const json& e_;
  std::size_t index_;
};

}  // namespace

std::optional<ScriptInput> ScriptInput::load(const std::filesystem::path& path,
                                             std::string* error) {
  auto text = readFileLimited(path, kMaxFileBytes, error);
  if (!text) return std::nullopt;
  return parse(*text, path.string(), error);
}

std::optional<ScriptInput> ScriptInput::parse(std::string_view text, std::string_view name,
                                              std::string* error) {
  auto failWith = [&](const std::string& message) -> std::optional<ScriptInput> {
    if (error) *error = std::string(name) + ": " + message;
    return std::nullopt;
  };

  // A list of flat events: three levels of nesting hold any valid script.
  std::string problem;
  auto parsed = parseUntrustedJson(text, 3, false, &problem);
  if (!parsed) return failWith("not valid JSON (" + problem + ")");
  const json& doc = *parsed;
  if (!doc.is_array()) return failWith("the top level must be a list of events");

  // Each event is paired with its position in the file, so problems found after sorting still name
  // the event the author wrote.
  Numbered read;
  ScriptInput script;
  try {
    for (std::size_t i = 0; i < doc.size(); ++i) readEvent(doc[i], i, read, script.durations_, script.wallClock_);
    // Stable, because order within a frame has meaning: a press and a release both on frame 5 must
    // stay in that order.
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return a.first.frame < b.first.frame; });
    // Runs on the sorted list, since what counts is the order of play, not the order in the file.
    checkOrder(doc, read);
  } catch (const ScriptError& e) {
    return failWith(e.message);
  } catch (const std::exception& e) {
    return failWith(std::string("unexpected problem: ") + e.what());
  }

  // The sorted order is kept; poll and lastFrame depend on it.
  script.events_.reserve(read.size());
  for (auto& [ev, index] : read) script.events_.push_back(std::move(ev));
  return script;
}

void ScriptInput::readEvent(const json& e, std::size_t index, Numbered& read, std::map<int, float>& durations,
                            std::optional<std::int64_t>& wallClock) {
  EventReader r(e, index);
  if (!e.is_object()) r.fail("must be an object");
  Event ev;
  ev.frame = r.integer("frame", 1);
  const std::string type = r.text("type");
  if (type == "press" || type == "move" || type == "release") {
    r.onlyFields({"x", "y"}, type);
    ev.kind = Event::Kind::Pointer;
    ev.pointer.type = type == "press"  ? InputFrame::Pointer::Type::Press
                      : type == "move" ? InputFrame::Pointer::Type::Move
                                       : InputFrame::Pointer::Type::Release;
    ev.pointer.position = {r.number("x"), r.number("y")};
    read.emplace_back(ev, index);
  } else if (type == "key" || type == "keydown" || type == "keyup") {
    r.onlyFields({"key"}, type);
    const std::string given = r.text("key");
    auto key = canonicalKeyName(given);
    if (!key) r.fail("field \"key\": unknown key name \"" + given + "\"");
    ev.kind = Event::Kind::Key;
    // Stored under the canonical name, so checkOrder matches a keydown of "esc" with a keyup of
    // "Escape".
    ev.key = {*key, type != "keyup"};
    read.emplace_back(ev, index);
    // "key" is a whole tap: a down and an up on the same frame. Input then reports the key as
    // down, held and up in that one frame.
    if (type == "key") {
      ev.key.down = false;
      read.emplace_back(ev, index);
    }
  } else if (type == "touch") {
    r.onlyFields({"finger", "phase", "x", "y"}, type);
    ev.kind = Event::Kind::Touch;
    ev.touch.fingerId = r.integer("finger", 0);
    const std::string phase = r.text("phase");
    auto p = phaseFromName(phase);
    if (!p) {
      r.fail("field \"phase\" must be one of began, moved, stationary, ended, canceled (found \"" +
             phase + "\")");
    }
    ev.touch.phase = *p;
    ev.touch.position = {r.number("x"), r.number("y")};
    read.emplace_back(ev, index);
  } else if (type == "screen") {
    r.onlyFields({"width", "height"}, type);
    ev.kind = Event::Kind::Screen;
    ev.screen = {r.integer("width", 1), r.integer("height", 1)};
    if (ev.screen.x > 16384 || ev.screen.y > 16384) r.fail("a screen is at most 16384 pixels a side");
    read.emplace_back(ev, index);
  } else if (type == "duration") {
    r.onlyFields({"seconds"}, type);
    const float seconds = r.number("seconds");
    if (seconds < 0.0f) r.fail("field \"seconds\" must not be negative");
    // Durations are kept by frame outside the event list. emplace does not overwrite, so a second
    // one for the same frame is caught here; zero seconds is accepted.
    if (!durations.emplace(ev.frame, seconds).second) {
      r.fail("frame " + std::to_string(ev.frame) + " already has a duration");
    }
  } else if (type == "clock") {
    r.onlyFields({"seconds"}, type);
    // The clock belongs to the whole script: its frame number must be valid but is not kept.
    if (wallClock) r.fail("a recording has one clock");
    wallClock = r.unixSeconds("seconds");
  } else {
    r.fail("field \"type\" must be one of press, move, release, key, keydown, keyup, touch, "
           "screen, duration, clock (found \"" + type + "\")");
  }
}

// Replaying an impossible sequence would hide the author's mistake; refuse it instead.
void ScriptInput::checkOrder(const json& doc, const Numbered& read) {
  // What is down at this point of the replay, each with the event that pressed it, for the
  // messages. Something still down when the script ends is accepted.
  std::optional<std::size_t> pressedAt;
  std::map<int, std::size_t> fingersDown;
  std::map<std::string, std::size_t> keysDown;
  for (const auto& [ev, index] : read) {
    EventReader r(doc[index], index);
    switch (ev.kind) {
      case Event::Kind::Pointer:
        if (ev.pointer.type == InputFrame::Pointer::Type::Press) {
          if (pressedAt) {
            r.fail("press while the press of event " + std::to_string(*pressedAt) +
                   " is still held");
          }
          pressedAt = index;
        } else if (ev.pointer.type == InputFrame::Pointer::Type::Release) {
          if (!pressedAt) r.fail("release without a press before it");
          pressedAt.reset();
        }
        break;
      case Event::Kind::Touch: {
        auto it = fingersDown.find(ev.touch.fingerId);
        const std::string finger = "finger " + std::to_string(ev.touch.fingerId);
        if (ev.touch.phase == Touch::Phase::Began) {
          if (it != fingersDown.end()) {
            r.fail(finger + " began again while down since event " + std::to_string(it->second));
          }
          fingersDown[ev.touch.fingerId] = index;
        } else {
          // Every phase other than began needs the finger to be down already.
          if (it == fingersDown.end()) {
            r.fail(finger + " is " + phaseName(ev.touch.phase) + " but not down (no \"began\" before it)");
          }
          if (ending(ev.touch.phase)) fingersDown.erase(it);
        }
        break;
      }
      case Event::Kind::Screen:
        break;
      case Event::Kind::Key: {
        auto it = keysDown.find(ev.key.name);
        if (ev.key.down) {
          if (it != keysDown.end()) {
            r.fail("key \"" + ev.key.name + "\" goes down while held since event " +
                   std::to_string(it->second));
          }
          keysDown[ev.key.name] = index;
        } else {
          if (it == keysDown.end()) r.fail("keyup of \"" + ev.key.name + "\" that is not held");
          keysDown.erase(it);
        }
        break;
      }
    }
  }
}

void ScriptInput::poll(int frame, InputFrame& out) {
  // Nothing is used up, so frames can be asked for in any order or twice. With events on frames 1,
  // 3, 3 and 7, poll(3) adds the two in the middle; poll(4) lands on 7 and adds nothing.
  auto first = std::lower_bound(events_.begin(), events_.end(), frame,
                                [](const Event& e, int f) { return e.frame < f; });
  for (auto it = first; it != events_.end() && it->frame == frame; ++it) {
    switch (it->kind) {
      case Event::Kind::Pointer: out.pointer.push_back(it->pointer); break;
      case Event::Kind::Touch: out.touches.push_back(it->touch); break;
      case Event::Kind::Key: out.keys.push_back(it->key); break;
      // There is one screen size per frame, so the last event wins.
      case Event::Kind::Screen: out.screen = it->screen; break;
    }
  }
}

int ScriptInput::lastFrame() const {
  // The list is sorted, so its last event has the highest frame; no events count as frame 0.
  return std::max(events_.empty() ? 0 : events_.back().frame, lastTimedFrame());
}

std::optional<float> ScriptInput::duration(int frame) const {
  auto it = durations_.find(frame);
  if (it == durations_.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------------------------
// InputRecorder

std::string InputRecorder::text() const {
  // text_ is kept without its closing bracket and this works on a copy, so it can be called in the
  // middle of a recording.
  std::string out = text_;
  if (clock_) {
    const std::string c = nlohmann::ordered_json{{"frame", 1}, {"type", "clock"}, {"seconds", *clock_}}.dump();
    // The clock goes first: the leading "[" is cut off and written again before it, so "[A"
    // becomes "[C,", a new line and "A".
    out = out.empty() ? "[" + c : "[" + c + ",\n " + out.substr(1);
  }
  return out + (out.empty() ? "[]\n" : "\n]\n");
}

// Meant for the frame Input::apply hands back in `applied`, where repeated key presses are gone
// and ignored mouse presses are moves; checkOrder would refuse them in a replay. Call it once per
// frame number, because each call writes a duration and the parser allows one per frame.
void InputRecorder::record(int frame, const InputFrame& applied, float seconds, glm::ivec2 screen) {
  using Event = nlohmann::ordered_json;  // fields in the order a reader expects them
  const auto add = [&](Event e) {
    text_ += text_.empty() ? "[" : ",\n ";
    text_ += e.dump();
  };
  const auto at = [&](const char* type) { return Event{{"frame", frame}, {"type", type}}; };
  ++frames_;
  // The size is written only when it differs from the last one recorded.
  if (screen_ != screen) {
    Event e = at("screen");
    e["width"] = screen.x;
    e["height"] = screen.y;
    add(std::move(e));
    screen_ = screen;
  }
  Event d = at("duration");
  d["seconds"] = seconds;
  add(std::move(d));
  for (const InputFrame::Pointer& p : applied.pointer) {
    Event e = at(p.type == InputFrame::Pointer::Type::Press  ? "press"
                : p.type == InputFrame::Pointer::Type::Move ? "move"
                                                             : "release");
    e["x"] = p.position.x;
    e["y"] = p.position.y;
    add(std::move(e));
  }
  for (const Touch& t : applied.touches) {
    Event e = at("touch");
    e["finger"] = t.fingerId;
    e["phase"] = phaseName(t.phase);
    e["x"] = t.position.x;
    e["y"] = t.position.y;
    add(std::move(e));
  }
  for (const InputFrame::Key& k : applied.keys) {
    // Written as separate down and up events, not "key", since the release may come many frames
    // later.
    Event e = at(k.down ? "keydown" : "keyup");
    e["key"] = k.name;
    add(std::move(e));
  }
}

}  // namespace engine
