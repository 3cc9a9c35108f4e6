/*
 * Plays synthesised clips through a fixed pool of OpenAL sources. startSound() makes the clips,
 * opens the device with them and hands it to the world's audio service, which then addresses
 * voices and clips by number. A clip number means nothing until prepare() has tied it to an
 * uploaded buffer by name, so that comes before start(). When opening fails, the reason is logged
 * and the world gets no device.
 */
#include "host/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/world.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Emscripten's OpenAL keeps its Web Audio context beside the device: 0 none, 1 suspended,
// 2 running, 3 closed.
EM_JS(int, airportAudioContextState, (), {
  var ctx = (typeof AL !== 'undefined' && AL.currentCtx) ? AL.currentCtx.audioCtx : null;
  if (!ctx) return 0;
  return ctx.state === 'suspended' ? 1 : ctx.state === 'running' ? 2 : 3;
});
#endif

namespace host {

namespace {

// A voice number indexes both sources_ and paused_. buffers_ and names_ run in parallel in upload
// order, while clipBuffers_ is indexed by the caller's clip number.
class OpenAlDevice : public engine::AudioDevice {
 public:
  static constexpr int kVoices = 24;

  ~OpenAlDevice() override {
    if (context_) {
      // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
      // source. Both need the current context, so it is let go only afterwards, and the device
      // closes last.
      alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
      alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
      alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
  }

  bool open(const std::vector<audio::Clip>& clips, std::string* why) {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      *why = "no sound device could be opened";
      return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
      *why = "the sound device has no usable context";
      return false;
    }
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    description_ = std::string("OpenAL on ") + (name ? name : "?");
    // Clears any earlier error. OpenAL keeps the first error until it is read, so the single check
    // after the loop covers every source and buffer made here.
    alGetError();
    sources_.resize(kVoices);
    alGenSources(kVoices, sources_.data());
    for (const auto& clip : clips) {
      ALuint buffer = 0;
      alGenBuffers(1, &buffer);
      // The size is in bytes: 1000 samples are 2000 bytes. OpenAL copies the data, so the clips
      // need not outlive open().
      alBufferData(buffer, AL_FORMAT_MONO16, clip.samples.data(), static_cast<ALsizei>(clip.samples.size() * sizeof(std::int16_t)),
                   clip.rate);
      buffers_.push_back(buffer);
      names_.push_back(clip.name);
    }
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
      *why = "the sound device refused the sounds (OpenAL error " + std::to_string(e) + ")";
      return false;
    }
    // Distance and panning are the audio service's: each source sits on a unit circle around
    // the listener, in front, leaning to its side.
    for (ALuint s : sources_) {
      // Positions are relative to the listener, and a rolloff of 0 turns off distance attenuation,
      // so loudness follows the gain alone.
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    paused_.assign(kVoices, 0);
    return true;
  }

  std::string describe() const override { return description_; }
  int voiceCount() const override { return kVoices; }

  bool prepare(int clip, std::string_view name) override {
    // Clip numbers may arrive in any order; slots skipped over hold 0, which is OpenAL's "no
    // buffer".
    if (clip >= static_cast<int>(clipBuffers_.size())) clipBuffers_.resize(clip + 1, 0);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        clipBuffers_[clip] = buffers_[i];
        return true;
      }
    }
    // An unknown name leaves the clip's slot as it was.
    return false;
  }

  void beginFrame(double, float) override {}

  void start(int voice, int clip, float gain, float pitch, float pan, bool loop) override {
    const ALuint s = sources_[voice];
    // OpenAL rejects a new buffer on a source that is playing or paused, so the voice is stopped
    // first.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(clipBuffers_[clip]));
    alSourcef(s, AL_GAIN, gain);
    alSourcef(s, AL_PITCH, pitch);
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    place(s, pan);
    alSourcePlay(s);
  }

  void adjust(int voice, float gain, float pan) override {
    alSourcef(sources_[voice], AL_GAIN, gain);
    place(sources_[voice], pan);
  }

  void stop(int voice) override {
    alSourceStop(sources_[voice]);
    alSourcei(sources_[voice], AL_BUFFER, 0);
    // Without this, setPaused(false) would try to play a voice that was stopped during the pause.
    paused_[voice] = 0;
  }

  bool playing(int voice) const override {
    // A voice held by a pause still counts as playing, so it is not taken for finished.
    if (paused_[voice]) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[voice], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
  }

  void setPaused(bool paused) override {
    for (int v = 0; v < kVoices; ++v) {
      ALint state = AL_STOPPED;
      alGetSourcei(sources_[v], AL_SOURCE_STATE, &state);
      // Only voices playing at this moment are marked, and only marked ones resume, from where
      // they stopped. A second pause in a row finds them paused already and keeps their marks.
      if (paused && state == AL_PLAYING) {
        alSourcePause(sources_[v]);
        paused_[v] = 1;
      } else if (!paused && paused_[v]) {
        alSourcePlay(sources_[v]);
        paused_[v] = 0;
      }
    }
  }

 private:
  static void place(ALuint s, float pan) {
    // The clamp keeps the square root's argument from going negative. Pan 0.6 gives (0.6, 0, -0.8)
    // and pan 1 gives (1, 0, 0), both at distance 1; negative z is ahead of the listener.
    const float p = std::clamp(pan, -1.0f, 1.0f);
    alSource3f(s, AL_POSITION, p, 0.0f, -std::sqrt(1.0f - p * p));
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::string description_;
  std::vector<ALuint> sources_;
  std::vector<ALuint> buffers_;
  std::vector<std::string> names_;
  std::vector<ALuint> clipBuffers_;
  std::vector<char> paused_;
};

}  // namespace

std::unique_ptr<engine::AudioDevice> openOpenAl(const std::vector<audio::Clip>& clips, std::string* why) {
  auto device = std::make_unique<OpenAlDevice>();
  // On failure the destructor releases whatever open() had already made.
  if (!device->open(clips, why)) return nullptr;
  return device;
}

std::string audioContextState() {
#if defined(__EMSCRIPTEN__)
  static constexpr const char* kStates[] = {"none", "suspended", "running", "closed"};
  return kStates[std::clamp(airportAudioContextState(), 0, 3)];
#else
  return "none";
#endif
}

void startSound(engine::World& world) {
  const auto began = std::chrono::steady_clock::now();
  const auto clips = audio::makeAll();
  // Times the synthesis alone, not the opening of the device or the uploads.
  const auto made = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  std::string why;
  auto device = openOpenAl(clips, &why);
  if (!device) {
    world.log().write("audio: " + why + "; the game goes on silent");
    return;
  }
  // The description is read here because the device is moved away just below.
  world.log().write("audio: " + device->describe() + ", " + std::to_string(clips.size()) + " sounds made in " +
                    std::to_string(static_cast<int>(std::lround(made))) + " ms");
  world.audio().setDevice(std::move(device));
}

}  // namespace host
