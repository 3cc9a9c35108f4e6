/*
 * Turns the sounds asked for during a frame into voices on an AudioDevice, in one pass per frame.
 * A one-shot request waits in pending_ and a loop is merely marked as held; update() then advances
 * the device, frees one-shots that have ended, moves the music fade, serves the loops, starts the
 * waiting one-shots and last brings running gains into line with the bus. Sound names become clip
 * numbers on first use, which index names_, known_ and styles_ alike and survive a change of
 * device. One-shots use the voices below effectVoices_ and loops those from it upward, so neither
 * takes the other's. The recording device stands in when no other is given.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {

namespace {

constexpr float kAudible = 0.002f;   // quieter than this is not worth a voice
constexpr float kDuckLevel = 0.25f;  // the music under an open panel
constexpr float kDuckFade = 0.5f;    // seconds for the music to fade down or back up
constexpr float kMaxPan = 0.6f;      // sounds to the side lean over, never leave one ear

int busIndex(AudioBus bus) { return static_cast<int>(bus); }

}  // namespace

// --- The recording device ---------------------------------------------------------------------

RecordingAudioDevice::RecordingAudioDevice() = default;

void RecordingAudioDevice::setLength(std::string_view name, float seconds) {
  // Overwriting an existing entry keeps one length per name, which start() looks up by name.
  for (auto& [n, len] : lengths_) {
    if (n == name) {
      len = seconds;
      return;
    }
  }
  lengths_.emplace_back(std::string(name), seconds);
}

bool RecordingAudioDevice::prepare(int clip, std::string_view name) {
  if (clip >= static_cast<int>(names_.size())) names_.resize(clip + 1);
  names_[clip] = name;
  return true;
}

void RecordingAudioDevice::beginFrame(double now, float dt) {
  now_ = now;
  if (paused_) return;
  // Two clocks per voice: `left` counts real playing time, as start() already divided it by the
  // pitch, while `at` is a position in the clip and so moves at the pitch rate. A 0.4 s clip at
  // pitch 2 has 0.2 s left at its start, and `at` covers 0.4 s in that time. A loop's `left` is
  // not counted down, so it plays until stopped.
  for (Voice& v : voices_) {
    if (v.clip < 0) continue;
    if (!v.loop) v.left -= dt;
    v.at += static_cast<double>(dt) * v.pitch;
  }
}

double RecordingAudioDevice::tell(int voice) const { return playing(voice) ? voices_[voice].at : 0.0; }

void RecordingAudioDevice::start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) {
  float length = kDefaultLength;
  const std::string_view name = clip < static_cast<int>(names_.size()) ? names_[clip] : std::string_view();
  for (const auto& [n, len] : lengths_) {
    if (n == name) length = len;
  }
  voices_[voice] = {clip, gain, pan, length / std::max(pitch, 0.01f), loop, offset, pitch};
  if (ring_.capacity() == 0) ring_.reserve(kCapacity);
  const Record r{name, now_, gain, pitch, pan, loop, voice, offset};
  if (ring_.size() < kCapacity) ring_.push_back(r);
  else ring_[next_] = r;
  // next_ advances while the ring is still filling too, so it is back at 0 when the ring becomes
  // full and from then on points at the oldest record.
  next_ = (next_ + 1) % kCapacity;
  ++starts_;
}

void RecordingAudioDevice::adjust(int voice, float gain, float pan) {
  voices_[voice].gain = gain;
  voices_[voice].pan = pan;
}

void RecordingAudioDevice::stop(int voice) { voices_[voice] = Voice{}; }

bool RecordingAudioDevice::playing(int voice) const {
  const Voice& v = voices_[voice];
  return v.clip >= 0 && (v.loop || v.left > 0.0f);
}

float RecordingAudioDevice::gainOf(int voice) const { return playing(voice) ? voices_[voice].gain : 0.0f; }

// Once full, the ring is unrolled from its oldest entry: after 4099 starts next_ is 3, so entries
// 3 to 4095 come first, then 0 to 2.
std::vector<RecordingAudioDevice::Record> RecordingAudioDevice::records() const {
  if (ring_.size() < kCapacity) return ring_;
  std::vector<Record> out(ring_.begin() + static_cast<std::ptrdiff_t>(next_), ring_.end());
  out.insert(out.end(), ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(next_));
  return out;
}

// --- The service ------------------------------------------------------------------------------

Audio::Audio() {
  // play() and playAt() refuse requests past kMaxPending, so this one reservation means the queue
  // never reallocates.
  pending_.reserve(kMaxPending);
  setDevice(nullptr);
}

// A device source that has not finished is called once more with `wait` true. A device it hands
// over here goes unused and is destroyed with `late`.
Audio::~Audio() {
  if (!source_) return;
  std::unique_ptr<AudioDevice> late;
  source_(late, true);
}

// Swaps the device while keeping the clip numbers: each known name is prepared again under its old
// number, so styles and loops stay valid. Loops lose their voice but stay in use, and the next
// update in which they are held and audible gives them a new one. The constructor calls this with
// null, so device_ is set from the start.
void Audio::setDevice(std::unique_ptr<AudioDevice> device) {
  if (device_) {
    for (int v = 0; v < voiceCount_; ++v) {
      if (voices_[v].busy) device_->stop(v);
    }
  }
  recording_ = nullptr;
  if (!device) {
    auto rec = std::make_unique<RecordingAudioDevice>();
    recording_ = rec.get();
    device = std::move(rec);
  }
  device_ = std::move(device);
  voices_ = {};
  for (Loop& l : loops_) l.voice = -1;
  voiceCount_ = std::clamp(device_->voiceCount(), 0, kMaxVoices);
  // Loops get up to kMaxLoops voices and one-shots the rest, with at least one for one-shots if
  // the device has any. 24 voices split into 16 and 8; 4 voices give clamp(-4, 1, 16) = 1 for
  // one-shots and 3 for loops; 0 voices give 0.
  effectVoices_ = std::clamp(voiceCount_ - kMaxLoops, std::min(voiceCount_, 1), kEffectVoices);
  for (std::size_t clip = 0; clip < names_.size(); ++clip) {
    known_[clip] = device_->prepare(static_cast<int>(clip), names_[clip]);
  }
  // A new device starts out not knowing about a pause already in force, so it is told here.
  if (paused_) device_->setPaused(true);
}

int Audio::clipOf(std::string_view sound) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == sound) return known_[i] ? static_cast<int>(i) : -1;
  }
  // The first time a name is heard: the only allocation a sound ever makes.
  const int clip = static_cast<int>(names_.size());
  names_.emplace_back(sound);
  // The stored name is passed, not the caller's view, because the recording device keeps the view
  // it is given.
  known_.push_back(device_->prepare(clip, names_.back()));
  styles_.resize(names_.size());
  // The name stays listed even when the device lacks it, so the message is logged once per name,
  // and a later device gets the chance to provide it.
  if (!known_.back()) {
    if (log_) log_->write("audio: " + device_->describe() + " has no sound \"" + std::string(sound) + "\"; it stays silent");
    return -1;
  }
  return clip;
}

// Resolves the names in a style to clip numbers up front, so playing needs no lookups. Variants
// and a follow-up sound that the device lacks are left out. Setting a style again also restarts
// the sound's interval, burst and scale state.
void Audio::setStyle(std::string_view sound, Style style) {
  const int clip = clipOf(sound);
  if (clip < 0) return;
  ClipStyle cs;
  cs.variants.push_back(clip);
  for (const auto& v : style.variants) {
    if (const int c = clipOf(v); c >= 0) cs.variants.push_back(c);
  }
  if (!style.burstFollow.empty()) cs.burstFollow = clipOf(style.burstFollow);
  cs.style = std::move(style);
  // Stored last and by index, since the clipOf() calls above may grow styles_ and move its
  // elements.
  styles_[static_cast<std::size_t>(clip)] = std::move(cs);
}

Audio::Loop* Audio::loopOf(LoopId loop) {
  if (loop < 0) return nullptr;
  // An id is generation * kMaxLoops + slot: id 10 is slot 2, generation 1. If the slot has since
  // been started again its generation is 2, and the old id gives null.
  Loop& l = loops_[static_cast<std::size_t>(loop % kMaxLoops)];
  return l.used && l.generation == loop / kMaxLoops ? &l : nullptr;
}

// xorshift32: a stream of its own, cheap and the same everywhere.
float Audio::random01() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
  return static_cast<float>(random_ >> 8) / 16777216.0f;
}

bool Audio::shape(int& clip, float& volume, float& pitch, double now) {
  if (clip >= static_cast<int>(styles_.size())) return true;
  ClipStyle& own = styles_[static_cast<std::size_t>(clip)];
  const Style& st = own.style;
  // An ask that is turned away leaves lastPlayed alone, so the interval runs from the last
  // accepted play. The small tolerance lets asks spaced at exactly minInterval through despite
  // rounding.
  if (st.minInterval > 0.0f && now - own.lastPlayed < st.minInterval - 1e-6) return false;
  if (!st.scale.empty()) {
    if (now - own.lastPlayed > st.scaleReset) own.scaleStep = 0;
    // Semitones become a rate factor: 12 doubles the pitch and 7 gives about 1.5. This block must
    // come before lastPlayed is updated, as the reset measures the pause since the previous play.
    pitch *= std::exp2(st.scale[static_cast<std::size_t>(own.scaleStep) % st.scale.size()] / 12.0f);
    ++own.scaleStep;
  }
  own.lastPlayed = now;
  const ClipStyle* chosen = &own;
  if (own.burstFollow >= 0) {
    const bool later = now - own.burstLast <= st.burstWindow;
    // Each accepted ask renews the window, so a burst lasts as long as its asks keep coming: with
    // a window of 0.5 s, asks at 0, 0.4 and 0.8 s play the main sound once, then the follow-up
    // twice.
    own.burstLast = now;
    if (later) {
      clip = own.burstFollow;
      chosen = &styles_[static_cast<std::size_t>(clip)];
    }
  }
  // From here the style of the sound chosen counts: a follow-up brings its own variants and
  // spreads, while the interval and scale above came from the sound asked for.
  const Style& vary = chosen->style;
  if (chosen->variants.size() > 1) {
    const auto pick = static_cast<std::size_t>(random01() * static_cast<float>(chosen->variants.size()));
    // With three variants a draw of 0.7 gives 2.1, so index 2. The min guards against the product
    // rounding up to the size.
    clip = chosen->variants[std::min(pick, chosen->variants.size() - 1)];
  }
  if (vary.pitchSpread > 0.0f) pitch *= 1.0f + vary.pitchSpread * (2.0f * random01() - 1.0f);
  // The spread is in decibels, hence the power of ten: with a spread of 6, the lowest draw
  // multiplies the volume by about 0.5, and the highest would double it but for the cap at 1.
  if (vary.gainSpreadDb > 0.0f) volume = std::min(1.0f, volume * std::pow(10.0f, vary.gainSpreadDb * (2.0f * random01() - 1.0f) / 20.0f));
  return true;
}

void Audio::remember(int clip, float gain, float pitch) {
  if (history_.capacity() == 0) history_.reserve(kHistory);
  const Played p{names_[static_cast<std::size_t>(clip)], frame_, gain, pitch};
  if (history_.size() < kHistory) history_.push_back(p);
  else history_[historyNext_] = p;
  historyNext_ = (historyNext_ + 1) % kHistory;
  ++plays_;
}

// Same unrolling as the recording device's records(): once full, historyNext_ marks the oldest
// entry.
std::vector<Audio::Played> Audio::history() const {
  if (history_.size() < kHistory) return history_;
  std::vector<Played> out(history_.begin() + static_cast<std::ptrdiff_t>(historyNext_), history_.end());
  out.insert(out.end(), history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(historyNext_));
  return out;
}

void Audio::play(std::string_view sound, float volume, float pitch) {
  const int clip = clipOf(sound);
  if (clip < 0 || paused_) return;
  const Request r{clip, std::clamp(volume, 0.0f, 1.0f), std::clamp(pitch, 0.25f, 4.0f), 1.0f, glm::vec3(0.0f), false};
  // One of a kind per frame: a second ask is folded into the first, the louder one winning.
  for (Request& p : pending_) {
    if (p.clip != clip) continue;
    ++merged_;
    if (r.volume > p.volume) p = r;
    return;
  }
  if (static_cast<int>(pending_.size()) >= kMaxPending) {
    ++dropped_;
    return;
  }
  pending_.push_back(r);
}

// Works like play(), but competes with a waiting request of the same sound by loudness at the
// listener, not by the asked volume. At distance 28 with rolloff 1 a full-volume ask counts as
// 0.5, so it loses to a waiting one at 0.6 by the listener.
void Audio::playAt(std::string_view sound, glm::vec3 where, float volume, float pitch, float rolloff) {
  const int clip = clipOf(sound);
  if (clip < 0 || paused_) return;
  float spatial = 1.0f, pan = 0.0f;
  distance(where, rolloff, spatial, pan);
  Request r{clip, std::clamp(volume, 0.0f, 1.0f), std::clamp(pitch, 0.25f, 4.0f), rolloff, where, true};
  for (Request& p : pending_) {
    if (p.clip != clip) continue;
    ++merged_;
    float pSpatial = 1.0f, pPan = 0.0f;
    if (p.positional) distance(p.where, p.rolloff, pSpatial, pPan);
    if (r.volume * spatial > p.volume * pSpatial) p = r;
    return;
  }
  if (static_cast<int>(pending_.size()) >= kMaxPending) {
    ++dropped_;
    return;
  }
  pending_.push_back(r);
}

Audio::LoopId Audio::startLoop(std::string_view sound, AudioBus bus) {
  const int clip = clipOf(sound);
  if (clip < 0) return -1;
  for (int i = 0; i < kMaxLoops; ++i) {
    Loop& l = loops_[i];
    if (l.used) continue;
    // The wrap keeps ids well inside an int: below 2^24 * 8 = 2^27. The first start in a slot is
    // generation 1.
    const int generation = (l.generation + 1) % (1 << 24);
    l = Loop{};
    l.clip = clip;
    l.bus = bus;
    l.used = true;
    l.generation = generation;
    return generation * kMaxLoops + i;
  }
  if (log_) log_->write("audio: no room for the loop \"" + std::string(sound) + "\" (" + std::to_string(kMaxLoops) + " play already)");
  return -1;
}

void Audio::holdLoop(LoopId loop, float volume) {
  Loop* l = loopOf(loop);
  if (!l) return;
  l->volume = std::clamp(volume, 0.0f, 1.0f);
  l->positional = false;
  l->held = true;
}

void Audio::holdLoopAt(LoopId loop, glm::vec3 where, float volume, float rolloff) {
  Loop* found = loopOf(loop);
  if (!found) return;
  Loop& l = *found;
  l.volume = std::clamp(volume, 0.0f, 1.0f);
  l.where = where;
  l.rolloff = rolloff;
  l.positional = true;
  l.held = true;
}

void Audio::stopLoop(LoopId loop) {
  Loop* l = loopOf(loop);
  if (!l) return;
  if (l->voice >= 0) release(l->voice);
  // The generation outlives the reset, so the next start in this slot gets a different id and the
  // stopped one stays dead.
  const int generation = l->generation;
  *l = Loop{};
  l->generation = generation;
}

void Audio::setListener(glm::vec3 position, glm::vec3 right) {
  listener_ = position;
  const float len = glm::length(right);
  // A right vector of almost no length falls back to the x axis, which avoids a division by zero.
  right_ = len > 1e-4f ? right / len : glm::vec3(1.0f, 0.0f, 0.0f);
  hasListener_ = true;
}

void Audio::setBusGain(AudioBus bus, float gain) { busGain_[busIndex(bus)] = std::clamp(gain, 0.0f, 1.0f); }

void Audio::setEnabled(AudioBus bus, bool on) {
  // Kept beside the store's value, so the switches also work while no store is in use.
  onWithoutStore_[busIndex(bus)] = on;
  if (store_) store_->setInt(bus == AudioBus::Music ? kMusicKey : kSoundKey, on ? 1 : 0);
}

bool Audio::enabled(AudioBus bus) const {
  if (!store_) return onWithoutStore_[busIndex(bus)];
  return store_->getInt(bus == AudioBus::Music ? kMusicKey : kSoundKey, 1) != 0;
}

// Requests still waiting are thrown away so they do not sound on resume. Running voices stay busy,
// and update() leaves them untouched until then.
void Audio::pause() {
  if (paused_) return;
  paused_ = true;
  pending_.clear();
  device_->setPaused(true);
}

void Audio::resume() {
  if (!paused_) return;
  paused_ = false;
  device_->setPaused(false);
}

int Audio::voicesInUse() const {
  int n = 0;
  for (int v = 0; v < voiceCount_; ++v) n += voices_[v].busy ? 1 : 0;
  return n;
}

void Audio::distance(glm::vec3 where, float rolloff, float& gain, float& pan) const {
  gain = 1.0f;
  pan = 0.0f;
  if (!hasListener_) return;
  const glm::vec3 to = where - listener_;
  const float d = glm::length(to);
  // With the default rolloff, distance 28 gives 14 / (14 + 14) = 0.5 and distance 42 gives a
  // third. A negative rolloff counts as 0, meaning no fall-off.
  if (d > kNearDistance) gain = kNearDistance / (kNearDistance + std::max(rolloff, 0.0f) * (d - kNearDistance));
  if (d > 1e-3f) pan = std::clamp(glm::dot(to / d, right_), -1.0f, 1.0f) * kMaxPan;
}

float Audio::busLevel(AudioBus bus) const {
  // A muted or switched-off bus gives exactly 0, which the last loop of update() compares against
  // to end one-shots.
  if (muted_ || !enabled(bus)) return 0.0f;
  return master_ * busGain_[busIndex(bus)] * (bus == AudioBus::Music ? duck_ : 1.0f);
}

int Audio::freeVoice(int first, int last) const {
  for (int v = first; v < last; ++v) {
    if (!voices_[v].busy) return v;
  }
  return -1;
}

// The voice a new one-shot of `clip` takes when none is free: the oldest of the same sound when
// kSameSoundVoices of it play already, else the quietest one-shot, the oldest of equals.
int Audio::victimFor(int clip) const {
  int same = 0, oldestSame = -1;
  for (int v = 0; v < effectVoices_; ++v) {
    if (!voices_[v].busy || voices_[v].clip != clip) continue;
    ++same;
    if (oldestSame < 0 || voices_[v].started < voices_[oldestSame].started) oldestSame = v;
  }
  // Checked before looking for a free voice, so a fifth copy of a sound replaces its oldest copy
  // even while other voices are idle.
  if (same >= kSameSoundVoices) return oldestSame;
  const int free = freeVoice(0, effectVoices_);
  if (free >= 0) return free;
  int best = 0;
  for (int v = 1; v < effectVoices_; ++v) {
    const Voice& a = voices_[v];
    const Voice& b = voices_[best];
    // Gains within 1e-4 count as equal, and then the lower start number, the older voice, gives
    // way.
    if (a.gain < b.gain - 1e-4f || (std::abs(a.gain - b.gain) <= 1e-4f && a.started < b.started)) best = v;
  }
  return best;
}

void Audio::release(int voice) {
  device_->stop(voice);
  voices_[voice] = Voice{};
}

// Expects a voice that is free or already released. A loop starts at its saved offset and stays
// out of the play history.
void Audio::startVoice(int voice, int clip, int loop, float volume, float spatial, float pan, float pitch) {
  Voice& v = voices_[voice];
  v = Voice{clip, loop, volume, spatial, pan, 0.0f, ++serial_, true};
  const AudioBus bus = loop >= 0 ? loops_[loop].bus : AudioBus::Effects;
  v.gain = busLevel(bus) * volume * spatial;
  device_->start(voice, clip, v.gain, pitch, pan, loop >= 0, loop >= 0 ? loops_[loop].offset : 0.0);
  if (loop < 0) remember(clip, v.gain, pitch);
}

void Audio::update(double now, float dt) {
  ++frame_;
  // Polled even while paused. A device that arrives is installed before beginFrame(), so it has
  // the frame's time before any voice starts on it.
  if (source_) {
    std::unique_ptr<AudioDevice> made;
    if (source_(made, false)) {
      source_ = nullptr;
      if (made) setDevice(std::move(made));
    }
  }
  device_->beginFrame(now, dt);
  if (paused_) return;
  for (int v = 0; v < voiceCount_; ++v) {
    if (voices_[v].busy && voices_[v].loop < 0 && !device_->playing(v)) voices_[v] = Voice{};
  }
  // Scaled so the whole way between 1 and 0.25 takes kDuckFade seconds: a frame of 0.1 s moves the
  // level by 0.15, five such frames cover it.
  const float fade = kDuckFade > 0.0f ? dt / kDuckFade * (1.0f - kDuckLevel) : 1.0f;
  duck_ = ducked_ ? std::max(kDuckLevel, duck_ - fade) : std::min(1.0f, duck_ + fade);

  // Loops hold a voice only while they can be heard.
  for (int i = 0; i < kMaxLoops; ++i) {
    Loop& l = loops_[i];
    if (!l.used) continue;
    float spatial = 1.0f, pan = 0.0f;
    if (l.positional) distance(l.where, l.rolloff, spatial, pan);
    const float gain = l.held ? busLevel(l.bus) * l.volume * spatial : 0.0f;
    // The hold lasts one update: an owner that does not renew it gets a gain of 0 next time, and
    // the loop gives up its voice.
    l.held = false;
    if (gain < kAudible) {
      if (l.voice >= 0) {
        // Switched off or out of earshot: it picks up from here when heard again.
        l.offset = device_->tell(l.voice);
        release(l.voice);
      }
      l.voice = -1;
      continue;
    }
    if (l.voice < 0) {
      l.voice = freeVoice(effectVoices_, voiceCount_);
      // With no voice free the loop stays in use without one and tries again next update.
      if (l.voice >= 0) startVoice(l.voice, l.clip, i, l.volume, spatial, pan, 1.0f);
      continue;
    }
    Voice& v = voices_[l.voice];
    v.volume = l.volume;
    v.spatial = spatial;
    v.pan = pan;
    // Compared with the gain last sent, not last frame's, so a slow fade adds up until it passes
    // the threshold: steps of 0.0004 are sent about every third frame.
    if (std::abs(gain - v.gain) > 1e-3f) {
      v.gain = gain;
      device_->adjust(l.voice, gain, pan);
    }
  }

  // This frame's one-shots.
  const float effects = busLevel(AudioBus::Effects);
  for (const Request& r : pending_) {
    float spatial = 1.0f, pan = 0.0f;
    if (r.positional) distance(r.where, r.rolloff, spatial, pan);
    // Skipped before shape(), so an inaudible request uses up no interval, burst step or random
    // draw. victimFor() also relies on there being at least one effect voice.
    if (effects * r.volume * spatial < kAudible || effectVoices_ == 0) continue;
    int clip = r.clip;
    float volume = r.volume, pitch = r.pitch;
    if (!shape(clip, volume, pitch, now)) {
      ++merged_;  // too soon after the last one
      continue;
    }
    // Variant and follow-up clips were checked against the device in use when the style was set;
    // if the present one lacks the pick, the sound asked for plays instead.
    if (!known_[static_cast<std::size_t>(clip)]) clip = r.clip;
    const int voice = victimFor(clip);
    if (voices_[voice].busy) {
      ++stolen_;
      release(voice);
    }
    // Clamped again because the scale and spread in shape() may have carried the pitch out of
    // range.
    startVoice(voice, clip, -1, volume, spatial, pan, std::clamp(pitch, 0.25f, 4.0f));
  }
  pending_.clear();

  // Gains follow the bus and the switches. Loudness is the master limiter's (audio_mixer.h):
  // nothing here ducks the effects.
  for (int v = 0; v < effectVoices_; ++v) {
    Voice& voice = voices_[v];
    if (!voice.busy) continue;
    // A one-shot keeps the distance gain and pan it started with; the bus level is what changes
    // here.
    const float gain = effects * voice.volume * voice.spatial;
    if (gain < kAudible && effects == 0.0f) {
      release(v);  // the "Sound" switch went off: nothing lingers
      continue;
    }
    if (std::abs(gain - voice.gain) > 1e-3f) {
      voice.gain = gain;
      device_->adjust(v, gain, voice.pan);
    }
  }
}

}  // namespace engine
