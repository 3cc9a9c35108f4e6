// The audio service: what the game asks to hear, mixed into a fixed set of voices that an audio
// device plays. Game code asks for sounds by name (one-shots, positional one-shots, loops); the
// service merges identical sounds asked for in one frame, caps the voices (stealing the quietest,
// then the oldest), limits the sum so many ticks never clip, fades the music down while a panel
// is open, applies the master / effects / music gains and the player's "Sound" and "Music"
// switches, and goes silent while the game is paused. The device only starts, adjusts and stops
// voices: OpenAL on the desktop and the web page (host/), or the recording device below, which
// is silent and keeps what was played, when and how loud, for headless runs and tests.
// Nothing here allocates once every sound name has been heard once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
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
  // gain 0..1, pitch as a rate factor, pan -1 (left) .. 1 (right).
  virtual void start(int voice, int clip, float gain, float pitch, float pan, bool loop) = 0;
  virtual void adjust(int voice, float gain, float pan) = 0;
  virtual void stop(int voice) = 0;
  // False once a one-shot has played to its end (or the voice was stopped).
  virtual bool playing(int voice) const = 0;
  // Everything stops making sound (and time stops for the voices) while paused.
  virtual void setPaused(bool paused) = 0;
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
  void start(int voice, int clip, float gain, float pitch, float pan, bool loop) override;
  void adjust(int voice, float gain, float pan) override;
  void stop(int voice) override;
  bool playing(int voice) const override;
  void setPaused(bool paused) override { paused_ = paused; }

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

  using LoopId = int;  // -1: none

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
  // The effects bus's limiter gain now (1: not limiting).
  float limiterGain() const { return limiter_; }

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
  };

  int clipOf(std::string_view sound);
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
  std::deque<std::string> names_;  // by clip; a deque, so the recording's views stay put
  std::vector<bool> known_;         // by clip: the device has it
  std::vector<Request> pending_;
  std::array<Voice, kMaxVoices> voices_{};
  std::array<Loop, kMaxLoops> loops_{};
  int voiceCount_ = 0, effectVoices_ = 0;
  glm::vec3 listener_{0.0f}, right_{1.0f, 0.0f, 0.0f};
  bool hasListener_ = false;
  float master_ = 1.0f;
  std::array<float, 2> busGain_{0.9f, 0.55f};
  float duck_ = 1.0f;  // the music's fade now
  bool ducked_ = false, muted_ = false, paused_ = false;
  float limiter_ = 1.0f;
  long long serial_ = 0;
  long long merged_ = 0, stolen_ = 0, dropped_ = 0;
  bool onWithoutStore_[2] = {true, true};
};

}  // namespace engine
