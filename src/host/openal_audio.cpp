/*
 * Streams the game's mix into one OpenAL source and builds that device without holding up the
 * first frame. A clip maker is stepped first, on a worker thread or in slices of a frame, and its
 * clips then go into the device, which fills and queues its buffers before it starts to play. From
 * then on beginFrame refills the buffers that have finished playing. Failure on the way yields a
 * null device and a message for the log.
 */
#include "host/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <future>

#include "audio/synth.h"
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
#else
#include <AL/alext.h>
#endif

namespace host {

namespace {

// The queue: kBuffers of kBufferFrames, about 85 ms at 48 kHz (the page's Web Audio wants a
// little more). A frame slower than that empties it; the stream then starts again by itself.
#if defined(__EMSCRIPTEN__)
constexpr int kBuffers = 6;
#else
constexpr int kBuffers = 4;
#endif
constexpr int kBufferFrames = 1024;

class OpenAlDevice : public engine::MixerDevice {
 public:
  explicit OpenAlDevice(std::vector<engine::AudioClip> clips) : MixerDevice(std::move(clips)) {}

  // Copes with an open() that stopped halfway, since members still null or 0 mark what was not
  // made. AL calls act on the current context, so it is made current first. The source must let go
  // of its buffers before they can be deleted, and the context goes before its device.
  ~OpenAlDevice() override {
    if (context_) {
      alcMakeContextCurrent(context_);
      if (source_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
      }
      alDeleteBuffers(kBuffers, buffers_.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
  }

  bool open(std::string* why) {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      *why = "no sound device could be opened";
      return false;
    }
#if defined(__EMSCRIPTEN__)
    const ALCint* attrs = nullptr;
#else
    // The mix is finished already: no limiter, no head-related filtering, at the mix's rate.
    const ALCint attrs[] = {ALC_FREQUENCY, engine::Mixer::kRate, ALC_HRTF_SOFT, ALC_FALSE,
                            ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
#endif
    context_ = alcCreateContext(device_, attrs);
    // OpenAL's current context belongs to the whole process, not to a thread, so a context made
    // current on the worker also serves the later calls from the frame loop.
    if (!context_ || !alcMakeContextCurrent(context_)) {
      *why = "the sound device has no usable context";
      return false;
    }
    const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    description_ = std::string("OpenAL on ") + (name ? name : "?");
    // Clears an older error, so that the check below reports only on the calls between the two.
    alGetError();
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    if (const ALenum e = alGetError(); e != AL_NO_ERROR) {
      *why = "the sound device refused the stream (OpenAL error " + std::to_string(e) + ")";
      return false;
    }
    // The queue is filled before play, as a source with nothing queued would stop at once.
    for (ALuint b : buffers_) fill(b);
    alSourceQueueBuffers(source_, kBuffers, buffers_.data());
    alSourcePlay(source_);
    return true;
  }

  std::string describe() const override { return description_; }

  // Tops the queue up with what the mix sounds like next.
  void beginFrame(double now, float dt) override {
    MixerDevice::beginFrame(now, dt);
    // Without this return the restart at the end would take a paused source for one that ran dry
    // and set it playing.
    if (paused_ || !source_) return;
    ALint done = 0;
    // Only buffers played to their end may be unqueued. One lasts about 21 ms at 48 kHz, so a 50
    // ms frame usually finds two or three; after a dry spell the whole queue is refilled before
    // the source restarts.
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    for (ALint i = 0; i < done; ++i) {
      ALuint b = 0;
      alSourceUnqueueBuffers(source_, 1, &b);
      fill(b);
      alSourceQueueBuffers(source_, 1, &b);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // it ran dry
  }

  void setPaused(bool paused) override {
    MixerDevice::setPaused(paused);
    paused_ = paused;
    if (!source_) return;
    if (paused) alSourcePause(source_);
    else alSourcePlay(source_);
  }

 private:
  void fill(ALuint buffer) {
    render(mix_.data(), kBufferFrames);
    // Clamping keeps loud sums from wrapping around in 16 bits: 1.2 becomes 32767, and -0.5
    // becomes -16384.
    for (std::size_t i = 0; i < mix_.size(); ++i)
      pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
    // OpenAL copies the samples, so the same scratch arrays serve the next buffer.
    alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)),
                 engine::Mixer::kRate);
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint source_ = 0;
  std::array<ALuint, kBuffers> buffers_{};
  std::array<float, 2 * kBufferFrames> mix_{};
  std::array<std::int16_t, 2 * kBufferFrames> pcm_{};
  std::string description_;
  bool paused_ = false;
};

std::string milliseconds(double ms) { return std::to_string(static_cast<int>(std::lround(ms))) + " ms"; }

// What the world's audio service hears once the sounds are made: the device, or why none.
struct Ready {
  std::unique_ptr<engine::AudioDevice> device;
  std::string message;
};

Ready openWith(audio::ClipMaker& maker, double madeMs) {
  Ready r;
  if (!maker.error().empty()) {
    r.message = "audio: " + maker.error() + "; the game goes on silent";
    return r;
  }
  auto clips = maker.take();
  // Counted now, because the clips are moved away below.
  const std::size_t count = clips.size();
  std::string why;
  r.device = openOpenAl(std::move(clips), &why);
  if (!r.device) r.message = "audio: " + why + "; the game goes on silent";
  else r.message = "audio: " + r.device->describe() + ", " + std::to_string(count) + " sounds made in " + milliseconds(madeMs);
  return r;
}

}  // namespace

// On failure the half-opened device is destroyed on return, which releases whatever open() had
// made.
std::unique_ptr<engine::AudioDevice> openOpenAl(std::vector<engine::AudioClip> clips, std::string* why) {
  auto device = std::make_unique<OpenAlDevice>(std::move(clips));
  if (!device->open(why)) return nullptr;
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
  engine::Log& log = world.log();
#if defined(__EMSCRIPTEN__)
  // No threads on the page: a few milliseconds of making each frame, well inside the frame.
  constexpr double kBudgetMs = 6.0;
  auto maker = std::make_shared<audio::ClipMaker>();
  // Sums the making time alone over the calls, leaving out the frames in between.
  auto spent = std::make_shared<double>(0.0);
  world.audio().setDeviceSource([maker, spent, &log](std::unique_ptr<engine::AudioDevice>& device, bool wait) {
    const auto began = std::chrono::steady_clock::now();
    // With `wait` the budget is practically endless, so one call finishes the job.
    const bool done = maker->step(wait ? 1e9 : kBudgetMs);
    *spent += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!done) return false;
    Ready r = openWith(*maker, *spent);
    log.write(r.message);
    device = std::move(r.device);
    return true;
  });
#else
  // A worker makes the sounds and opens the device while the first frames draw.
  auto ready = std::make_shared<std::future<Ready>>(std::async(std::launch::async, [] {
    const auto began = std::chrono::steady_clock::now();
    audio::ClipMaker maker;
    maker.step(1e9);
    return openWith(maker, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  }));
  world.audio().setDeviceSource([ready, &log](std::unique_ptr<engine::AudioDevice>& device, bool wait) {
    // A zero timeout only polls; with `wait`, get() below blocks until the worker is done. get()
    // works once, so this must not be called again after returning true.
    if (!wait && ready->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    Ready r = ready->get();
    log.write(r.message);
    device = std::move(r.device);
    return true;
  });
#endif
}

}  // namespace host
