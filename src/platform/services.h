// Small engine services the game calls directly: haptic pulses, analytics, screen capture and
// the one random-number source. Headless runs get complete versions of each that record what
// was asked of them (for tests) and say in the log what they could not do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Log;
class PrefsStore;

// Phone haptics. The service keeps its own on/off setting (on by default); a pulse while off is
// dropped. Given a store, the setting lives there under kSettingKey, so it survives restarts and
// goes with a wipe of the whole store; without one it lives in memory. A host with a vibration
// motor (the web page, where the browser offers one) installs the device that plays each
// delivered pulse; without one pulses are only counted.
class Haptics {
 public:
  static constexpr const char* kSettingKey = "HapticsOn";

  void useStore(PrefsStore* store) { store_ = store; }
  void selectionPulse() {
    if (!enabled()) return;
    ++pulses_;
    if (device_) device_();
  }
  int pulseCount() const { return pulses_; }  // pulses delivered
  void setEnabled(bool on);
  bool enabled() const;
  void setDevice(std::function<void()> playSelectionPulse) { device_ = std::move(playSelectionPulse); }

 private:
  PrefsStore* store_ = nullptr;
  int pulses_ = 0;
  bool enabled_ = true;
  std::function<void()> device_;
};

// Analytics calls are recorded and written to the log; nothing leaves the machine.
class Analytics {
 public:
  struct Record {
    enum class Kind { Initialize, CustomDimension1 } kind;
    std::string value;  // the dimension's text; empty for Initialize
  };

  explicit Analytics(Log* log = nullptr) : log_(log) {}
  void setLog(Log* log) { log_ = log; }

  void initialize();                          // logs "analytics: initialize"
  void setCustomDimension1(std::string text);  // logs "analytics: custom dimension 1 = <text>"
  const std::vector<Record>& records() const { return records_; }

 private:
  Log* log_;
  std::vector<Record> records_;
};

// Screenshots: a request made during a frame is written at the end of that frame, after
// drawing, by the backend the renderer installs. Without one (headless) each request is
// skipped with a log line naming the file.
class ScreenCapture {
 public:
  using Backend = std::function<bool(const std::filesystem::path&)>;

  explicit ScreenCapture(Log* log = nullptr) : log_(log) {}
  void setLog(Log* log) { log_ = log; }
  void setBackend(Backend backend) { backend_ = std::move(backend); }
  bool hasBackend() const { return static_cast<bool>(backend_); }

  void requestCapture(std::filesystem::path pngPath);
  // Runs the queued requests in order and empties the queue.
  void endOfFrame();

  const std::vector<std::filesystem::path>& pending() const { return pending_; }
  int requestCount() const { return requests_; }  // every request ever made
  int writtenCount() const { return written_; }   // requests the backend reported written

 private:
  void note(const std::string& line);

  Log* log_;
  Backend backend_;
  std::vector<std::filesystem::path> pending_;
  int requests_ = 0;
  int written_ = 0;
};

// A new random GUID (version 4) in its standard hyphenated form, from a source of its own that
// is seeded differently in every run: it never repeats an earlier session's names and never
// draws from the game's seeded random numbers.
std::string newGuid();

// The game's one random source. Built on std::mt19937, whose output the C++ standard fixes, with
// the mapping to ranges done here rather than by std distributions (whose results differ between
// standard libraries), so a seed gives the same run everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
  void seed(std::uint32_t s) { engine_.seed(s); }

  float value();                               // uniform in [0, 1], both ends included
  float range(float min, float max);           // uniform in [min, max] (either order)
  int range(int min, int maxExclusive);        // uniform in [min, maxExclusive); min if empty
  std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

}  // namespace engine
