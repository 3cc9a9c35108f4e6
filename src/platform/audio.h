// The audio service: what the game asks to hear, mixed into a fixed set of voices that an audio
// device plays. Game code asks for sounds by name (one-shots, positional one-shots, loops); the
// service merges identical sounds asked for in one frame, varies each sound a little every time
// it plays (its own random stream: the game's is never touched), keeps bursts and fast repeats
// apart, caps the voices (stealing the quietest, then the oldest), fades the music down while a
// panel is open, applies the master / effects / music gains and the player's "Sound" and "Music"
// switches, and goes silent while the game is paused. The device only starts, adjusts and stops
// voices: the game's own mixer (audio_mixer.h, streamed by the hosts or written by --audio-out),
// or the recording device below, which is silent and keeps what was played, when and how loud,
// for headless runs and tests.
// Nothing here allocates once every sound name has been heard once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;
class PrefsStore;

enum class AudioBus : std::uint8_t { Effects, Music };

// What plays the voices. Voice numbers run from 0 to voiceCount() - 1; a clip is a number the
// service gave a sound name through prepare().
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Short, for the log: "OpenAL on OpenAL Soft", "recording (silent)".
  virtual std::string describe() const = 0;
  virtual int voiceCount() const = 0;
  // The name's clip number from now on; false when the device has no sound of that name.
  virtual bool prepare(int clip, std::string_view name) = 0;
  // Once a frame before any other call of the frame: game time now, seconds since the last.
  virtual void beginFrame(double now, float dt) = 0;
  // gain 0..1, pitch as a rate factor, pan -1 (left) .. 1 (right); `offset` seconds into the clip.
  virtual void start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) = 0;
  virtual void adjust(int voice, float gain, float pan) = 0;
  virtual void stop(int voice) = 0;
  // False once a one-shot has played to its end (or the voice was stopped).
  virtual bool playing(int voice) const = 0;
  // Everything stops making sound (and time stops for the voices) while paused.
  virtual void setPaused(bool paused) = 0;
  // Seconds into its clip a voice is (a loop resumes from there).
  virtual double tell(int voice) const = 0;
  // The master limiter's gain now (1: not limiting; a device with no mix of its own never limits).
  virtual float limiterGain() const { return 1.0f; }
};

// The silent device: voices "play" for a clip's length of game time (set per name, or
// kDefaultLength) and every start is recorded. Keeps the latest kCapacity records.
class RecordingAudioDevice : public AudioDevice {
 public:
  struct Record {
    std::string_view name;  // the service's interned name: lives as long as the service
    double time = 0.0;      // game time of the frame it started in
    float volume = 0.0f;    // the gain it started with, after every gain and switch
    float pitch = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    int voice = 0;
    double offset = 0.0;  // seconds into the clip it started at
  };
  static constexpr int kVoices = 24;
  static constexpr float kDefaultLength = 0.4f;
  static constexpr std::size_t kCapacity = 4096;

  RecordingAudioDevice();
  void setLength(std::string_view name, float seconds);

  std::string describe() const override { return "recording (silent)"; }
  int voiceCount() const override { return kVoices; }
  bool prepare(int clip, std::string_view name) override;
  void beginFrame(double now, float dt) override;
  void start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) override;
  void adjust(int voice, float gain, float pan) override;
  void stop(int voice) override;
  bool playing(int voice) const override;
  void setPaused(bool paused) override { paused_ = paused; }
  double tell(int voice) const override;

  // The records kept, oldest first, and how many starts there were in all.
  std::vector<Record> records() const;
  long long startCount() const { return starts_; }
  bool paused() const { return paused_; }
  // The gain a voice plays at now (0 when it is not playing).
  float gainOf(int voice) const;

 private:
  struct Voice {
    int clip = -1;
    float gain = 0.0f, pan = 0.0f, left = 0.0f;
    bool loop = false;
    double at = 0.0;  // seconds into the clip
    float pitch = 1.0f;
  };
  std::vector<std::pair<std::string, float>> lengths_;
  std::vector<std::string_view> names_;  // by clip
  std::array<Voice, kVoices> voices_{};
  std::vector<Record> ring_;
  std::size_t next_ = 0;
  long long starts_ = 0;
  double now_ = 0.0;
  bool paused_ = false;
};

class Audio {
 public:
  static constexpr const char* kSoundKey = "SoundOn";  // the "Sound" switch: effects
  static constexpr const char* kMusicKey = "MusicOn";  // the "Music" switch
  static constexpr int kMaxVoices = 32;
  static constexpr int kEffectVoices = 16;  // one-shots playing at once; loops have the rest
  static constexpr int kSameSoundVoices = 4;  // of one name at once: the oldest gives way
  static constexpr int kMaxPending = 64;      // different sounds asked for in one frame
  static constexpr int kMaxLoops = 8;

  // Positional sounds fall off gently with distance from the listener: full volume up to
  // kNearDistance, then near / (near + rolloff * (d - near)): half at twice that with the
  // default rolloff of 1.
  static constexpr float kNearDistance = 14.0f;

  // A loop's slot and the generation of its start in that slot: an id kept past stopLoop()
  // controls nothing, even once the slot plays another loop. -1: none.
  using LoopId = int;

  // How a sound varies and keeps apart from itself (setStyle). Variation is drawn per play from
  // the service's own random stream, so it changes nothing else a seeded run does.
  struct Style {
    float pitchSpread = 0.0f;   // the pitch varies within ± this share
    float gainSpreadDb = 0.0f;  // the gain within ± this many dB (never above full)
    // Sounds played in its place now and then: each play picks one of it and these at random.
    std::vector<std::string> variants;
    // Asked again within `burstWindow` seconds of the last play of its burst, `burstFollow`
    // plays instead (one chime a burst of coins, small ticks after it).
    std::string burstFollow;
    float burstWindow = 0.0f;
    // Asks sooner than this after the last play are dropped, so fast repeats stay distinct.
    float minInterval = 0.0f;
    // Successive plays step up through these semitones, starting again at the top; after a
    // pause of `scaleReset` seconds from the first. The asked pitch multiplies it.
    std::vector<float> scale;
    float scaleReset = 0.0f;
  };
  // What the service played, for the dump and tests: the latest kHistory.
  struct Played {
    std::string_view name;  // the sound that played (a variant's own name)
    long long frame = 0;     // the service's update it started in (the world's frame)
    float gain = 0.0f;       // as sent to the device: every gain, distance and switch applied
    float pitch = 1.0f;
  };
  static constexpr std::size_t kHistory = 8192;

  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void setLog(Log* log) { log_ = log; }
  // The switches live in the store (default on), so they survive restarts and go with a wipe.
  void useStore(PrefsStore* store) { store_ = store; }
  // Replaces the device (null: a new recording device). Voices playing on the old one end.
  void setDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }
  // Where the device comes from when it takes a while to make (the hosts make the sounds off the
  // first frame's path): asked at every update (`wait` false) until it says it is done, with the
  // device to use from then on in its argument (left null: keep the one in use). Asked once
  // more with `wait` true when the service goes before it was done, so it ends and says so.
  using DeviceSource = std::function<bool(std::unique_ptr<AudioDevice>& device, bool wait)>;
  void setDeviceSource(DeviceSource source) { source_ = std::move(source); }
  bool waitingForDevice() const { return static_cast<bool>(source_); }
  // The recording device, when that is the one in use; else null.
  RecordingAudioDevice* recording() { return recording_; }

  // --- What the game asks for ----------------------------------------------------------------
  // A one-shot at the listener. volume 0..1, pitch a rate factor (1 as made).
  void play(std::string_view sound, float volume = 1.0f, float pitch = 1.0f);
  // A one-shot at a place in the world, quieter with distance from the listener.
  void playAt(std::string_view sound, glm::vec3 where, float volume = 1.0f, float pitch = 1.0f,
              float rolloff = 1.0f);
  // A looping source on a bus. A loop is heard only in frames in which its owner holds it
  // (holdLoop or holdLoopAt, after the game's updates), so a loop whose object is switched off
  // falls silent by itself; it keeps its place until stopped. -1 when all kMaxLoops are taken.
  LoopId startLoop(std::string_view sound, AudioBus bus);
  void holdLoop(LoopId loop, float volume);
  void holdLoopAt(LoopId loop, glm::vec3 where, float volume, float rolloff = 1.0f);
  void stopLoop(LoopId loop);

  // Where positional sounds are heard from, and the listener's right-hand side (for panning).
  // Until it is set, every sound is heard at full volume in the middle.
  void setListener(glm::vec3 position, glm::vec3 right);
  // While ducked the music fades to a quarter over half a second; back up the same way.
  void setMusicDucked(bool ducked) { ducked_ = ducked; }
  bool musicDucked() const { return ducked_; }

  // --- Gains and switches ----------------------------------------------------------------------
  void setMasterGain(float gain) { master_ = glm::clamp(gain, 0.0f, 1.0f); }
  void setBusGain(AudioBus bus, float gain);
  float masterGain() const { return master_; }
  float busGain(AudioBus bus) const { return busGain_[static_cast<int>(bus)]; }
  // The player's switches ("Sound" for effects, "Music").
  void setEnabled(AudioBus bus, bool on);
  bool enabled(AudioBus bus) const;
  // How `sound` varies from now on (see Style).
  void setStyle(std::string_view sound, Style style);
  // The variation's random stream starts again from `seed`.
  void setSeed(std::uint32_t seed) { random_ = seed ? seed : 0x9E3779B9u; }
  // --mute: nothing is heard this run, whatever the switches say (they stay as saved).
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }

  // Focus lost or the page hidden: silence, picked up where it was on resume().
  void pause();
  void resume();
  bool paused() const { return paused_; }

  // Once a frame, after the game's updates (World::step): starts what was asked for, moves the
  // loops and fades. `now` is game time, `dt` the real seconds since the last frame.
  void update(double now, float dt);

  // --- What happened (tests, the dump) ---------------------------------------------------------
  long long merged() const { return merged_; }    // requests folded into another of the frame
  long long stolen() const { return stolen_; }    // voices cut short for a newer sound
  long long dropped() const { return dropped_; }  // requests with no voice, or past kMaxPending
  int voicesInUse() const;
  // The master limiter's gain now (1: not limiting).
  float limiterGain() const { return device_->limiterGain(); }
  // The latest plays, oldest first, and how many there were in all.
  std::vector<Played> history() const;
  long long playCount() const { return plays_; }

 private:
  struct Request {
    int clip;
    float volume, pitch, rolloff;
    glm::vec3 where;
    bool positional;
  };
  struct Voice {
    int clip = -1;
    int loop = -1;        // the loop it plays, or -1 for a one-shot
    float volume = 0.0f;  // as asked, before the bus and distance gains
    float spatial = 1.0f, pan = 0.0f;
    float gain = 0.0f;  // last sent to the device
    long long started = 0;
    bool busy = false;
  };
  struct Loop {
    int clip = -1;
    AudioBus bus = AudioBus::Effects;
    float volume = 1.0f, rolloff = 1.0f;
    glm::vec3 where{0.0f};
    bool positional = false, used = false;
    bool held = false;  // held since the last update
    int voice = -1;
    int generation = 0;
    double offset = 0.0;  // where it resumes in its clip when it is heard again
  };
  struct ClipStyle {
    Style style;
    std::vector<int> variants;  // clips, the sound's own first
    int burstFollow = -1;
    double lastPlayed = -1e9, burstLast = -1e9;
    int scaleStep = 0;
  };

  int clipOf(std::string_view sound);
  Loop* loopOf(LoopId loop);
  float random01();
  // Picks what a request plays (burst, variant) and how (pitch, gain); false: it is dropped.
  bool shape(int& clip, float& volume, float& pitch, double now);
  void remember(int clip, float gain, float pitch);
  void distance(glm::vec3 where, float rolloff, float& gain, float& pan) const;
  int freeVoice(int first, int last) const;
  int victimFor(int clip) const;
  void release(int voice);
  float busLevel(AudioBus bus) const;
  void startVoice(int voice, int clip, int loop, float volume, float spatial, float pan, float pitch);

  Log* log_ = nullptr;
  PrefsStore* store_ = nullptr;
  std::unique_ptr<AudioDevice> device_;
  RecordingAudioDevice* recording_ = nullptr;
  DeviceSource source_;
  std::deque<std::string> names_;  // by clip; a deque, so the recording's views stay put
  std::vector<bool> known_;         // by clip: the device has it
  std::vector<Request> pending_;
  std::array<Voice, kMaxVoices> voices_{};
  std::array<Loop, kMaxLoops> loops_{};
  int voiceCount_ = 0, effectVoices_ = 0;
  glm::vec3 listener_{0.0f}, right_{1.0f, 0.0f, 0.0f};
  bool hasListener_ = false;
  float master_ = 1.0f;
  std::array<float, 2> busGain_{1.0f, 0.9f};
  float duck_ = 1.0f;  // the music's fade now
  bool ducked_ = false, muted_ = false, paused_ = false;
  std::vector<ClipStyle> styles_;  // by clip; empty style where none was set
  std::uint32_t random_ = 0x9E3779B9u;
  std::vector<Played> history_;
  std::size_t historyNext_ = 0;
  long long plays_ = 0, frame_ = 0;
  long long serial_ = 0;
  long long merged_ = 0, stolen_ = 0, dropped_ = 0;
  bool onWithoutStore_[2] = {true, true};
};

}  // namespace engine
