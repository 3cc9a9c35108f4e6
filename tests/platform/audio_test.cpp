// The audio service on its recording device: merging within a frame, the voice cap and who is
// stolen, variation, bursts and spacing, distance, loops (resuming, stale ids), the music's fade
// under a panel, the switches, --mute, pause and the history of plays. Time is stepped by hand,
// as the world would.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {

using engine::Audio;
using engine::AudioBus;
using engine::RecordingAudioDevice;

// A default Audio runs on a recording device, so each test reads back what was started instead of
// listening. Plays are only asked for between frames; frame() makes them happen, so a test asks
// first, steps, and then looks at the records.
class AudioService : public ::testing::Test {
 protected:
  AudioService() { audio.setLog(&log); }

  // The clock moves before the update, so a sound started by this call is recorded at the new
  // value of now, and the test can compare the two directly.
  void frame(float dt = 1.0f / 60.0f) {
    now += dt;
    audio.update(now, dt);
  }
  // Dereferences without a check, so it fits only tests that keep the default device: recording()
  // returns null once the test with the Picky device has installed its own.
  RecordingAudioDevice& rec() { return *audio.recording(); }
  // Returns a copy, a snapshot of the starts so far; later frames do not add to a list taken
  // earlier.
  std::vector<RecordingAudioDevice::Record> records() { return rec().records(); }
  float playingGain(int voice) { return rec().gainOf(voice); }
  float totalGain() {
    float sum = 0.0f;
    for (int v = 0; v < RecordingAudioDevice::kVoices; ++v) sum += rec().gainOf(v);
    return sum;
  }

  // Declared before audio, which keeps a pointer to it: members are destroyed in reverse order, so
  // the log outlives the service.
  engine::Log log;
  Audio audio;
  double now = 0.0;
};

TEST_F(AudioService, identical_sounds_of_one_frame_merge_into_the_loudest_and_others_stay_apart) {
  audio.play("coin_tick", 0.3f, 1.0f);
  audio.play("coin_tick", 0.6f, 1.2f);
  audio.play("coin_tick", 0.4f);
  audio.play("ui_tap", 0.5f);
  frame();
  const auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "coin_tick");
  // A record holds the asked volume times the gain of its bus, which is why the expected values
  // here and below carry busGain.
  EXPECT_NEAR(r[0].volume, 0.6f * audio.busGain(AudioBus::Effects), 1e-5f);
  // The pitch comes from the ask that won on volume: 1.2 belongs to the 0.6 play, while the first
  // and the last ask had 1.0.
  EXPECT_FLOAT_EQ(r[0].pitch, 1.2f);
  EXPECT_EQ(r[1].name, "ui_tap");
  // Counts the asks that were swallowed: three coin_tick became one start, so two; ui_tap had
  // nothing to merge with.
  EXPECT_EQ(audio.merged(), 2);
  // The next frame is a new frame: the same sound plays again.
  audio.play("coin_tick", 0.3f);
  frame();
  EXPECT_EQ(records().size(), 3u);
  EXPECT_NEAR(records()[2].time, now, 1e-9);
}

TEST_F(AudioService, one_sound_holds_at_most_four_voices_and_the_oldest_of_them_gives_way) {
  // Five seconds is far longer than the six frames below (0.1 s), so no voice frees itself and
  // only stealing can make room.
  rec().setLength("coin_tick", 5.0f);
  for (int i = 0; i < 6; ++i) {
    audio.play("coin_tick");
    // One frame per play keeps the asks from merging into a single start.
    frame();
  }
  EXPECT_EQ(audio.voicesInUse(), Audio::kSameSoundVoices);
  EXPECT_EQ(audio.stolen(), 2);
  const auto r = records();
  ASSERT_EQ(r.size(), 6u);
  // The fifth took the first one's voice, the sixth the second's.
  EXPECT_EQ(r[4].voice, r[0].voice);
  EXPECT_EQ(r[5].voice, r[1].voice);
}

TEST_F(AudioService, with_every_voice_taken_the_quietest_is_stolen_then_the_oldest) {
  // Each sound has its own name, so the cap per sound never applies and the pool of effect voices
  // really fills up.
  for (int i = 0; i < Audio::kEffectVoices; ++i) {
    const std::string name = "s" + std::to_string(i);
    rec().setLength(name, 10.0f);
    // Quiet enough that the limiter stays out of it; s5 is the quietest of all.
    audio.play(name, i == 5 ? 0.02f : 0.05f);
    frame();
  }
  ASSERT_EQ(audio.voicesInUse(), Audio::kEffectVoices);
  // One sound started per frame, so record 5 is s5, the one played at 0.02.
  const int quietVoice = records()[5].voice;
  audio.play("new", 0.05f);
  frame();
  EXPECT_EQ(audio.stolen(), 1);
  EXPECT_EQ(records().back().voice, quietVoice);
  // Now all are equal: the oldest (s0) goes next.
  audio.play("newer", 0.05f);
  frame();
  EXPECT_EQ(records().back().voice, records()[0].voice);
}

TEST_F(AudioService, many_loud_sounds_at_once_all_start_at_their_full_volume) {
  // Loudness is the master limiter's (audio_mixer_test.cpp): the service ducks nothing, so a
  // reward among a pile of other sounds plays as loud as it would alone.
  for (int i = 0; i < 12; ++i) {
    rec().setLength("s" + std::to_string(i), 2.0f);
    audio.play("s" + std::to_string(i), 1.0f);
  }
  frame();
  // Gives any gain change over time five frames to show; the loop below then compares both the
  // starting volume and the gain the voice has now.
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(records().size(), 12u);
  for (const auto& r : records()) {
    EXPECT_FLOAT_EQ(r.volume, audio.busGain(AudioBus::Effects)) << r.name;
    EXPECT_FLOAT_EQ(playingGain(r.voice), audio.busGain(AudioBus::Effects)) << r.name;
  }
  EXPECT_FLOAT_EQ(audio.limiterGain(), 1.0f);  // the recording device mixes nothing
}

TEST_F(AudioService, a_styled_sound_varies_within_its_bounds_the_same_way_for_a_seed) {
  Audio::Style style;
  style.pitchSpread = 0.03f;
  style.gainSpreadDb = 1.5f;
  style.variants = {"thud_2", "thud_3"};
  // Sets the seed before the first play and keeps its own clock, so runs differ only in what the
  // seed draws. Each play gets its own update, half a second after the last; without that the 300
  // asks would merge.
  auto playMany = [&](Audio& a, std::uint32_t seed) {
    a.setSeed(seed);
    a.setStyle("thud", style);
    double t = 0.0;
    for (int i = 0; i < 300; ++i) {
      a.play("thud", 0.5f, 1.2f);
      t += 0.5;
      a.update(t, 0.5f);
    }
    return a.recording()->records();
  };
  const auto played = playMany(audio, 7);
  ASSERT_EQ(played.size(), 300u);
  std::set<std::string_view> names;
  std::set<float> pitches;
  const float full = 0.5f * audio.busGain(AudioBus::Effects);
  for (const auto& r : played) {
    names.insert(r.name);
    pitches.insert(r.pitch);
    // A spread of 0.03 is a share of the asked pitch: 1.2 may range from 1.164 to 1.236. The gain
    // spread is in decibels: 1.5 dB either way is a factor of about 0.84 to 1.19. The small
    // margins absorb float rounding.
    EXPECT_GE(r.pitch, 1.2f * 0.97f - 1e-5f);
    EXPECT_LE(r.pitch, 1.2f * 1.03f + 1e-5f);
    EXPECT_GE(r.volume, full * std::pow(10.0f, -1.5f / 20.0f) - 1e-5f);
    EXPECT_LE(r.volume, full * std::pow(10.0f, 1.5f / 20.0f) + 1e-5f);
  }
  // The styled name stays in the draw beside its variants, so three names are heard, not two.
  EXPECT_EQ(names, (std::set<std::string_view>{"thud", "thud_2", "thud_3"}));
  EXPECT_GT(pitches.size(), 100u);
  // Another service on the same seed plays exactly the same; another seed does not.
  auto same = [](const auto& a, const auto& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Floats are compared exactly: an equal seed has to repeat each draw bit for bit, not just
      // come close.
      if (a[i].name != b[i].name || a[i].pitch != b[i].pitch || a[i].volume != b[i].volume) return false;
    }
    return a.size() == b.size();
  };
  Audio again, other;
  EXPECT_TRUE(same(played, playMany(again, 7)));
  EXPECT_FALSE(same(played, playMany(other, 8)));
}

TEST_F(AudioService, a_burst_chimes_once_then_ticks_and_fast_repeats_are_held_apart) {
  Audio::Style chime;
  chime.burstFollow = "tick";
  chime.burstWindow = 0.6f;
  audio.setStyle("chime", chime);
  Audio::Style spaced;
  spaced.minInterval = 0.1f;
  audio.setStyle("pip", spaced);
  std::string heard;
  // Three pieces 0.2 s apart, a second's pause, two more.
  for (int i = 0; i < 200; ++i) {
    // At 60 frames a second, frames 12 and 24 come 0.2 s and 0.4 s after the first chime, inside
    // the 0.6 s window. Frame 90 comes 1.1 s after frame 24, so it opens a new burst and chimes
    // again.
    if (i == 0 || i == 12 || i == 24 || i == 90 || i == 102) audio.play("chime");
    audio.play("pip");
    frame();
  }
  std::vector<double> pips;
  for (const auto& r : records()) {
    if (r.name == "pip") pips.push_back(r.time);
    else heard += std::string(r.name) + " ";
  }
  // The two styles do not disturb each other: pip is asked in the same frames and is filtered out
  // above.
  EXPECT_EQ(heard, "chime tick tick chime tick ");
  // Asked every frame (60 a second): heard every 0.1 s.
  ASSERT_GT(pips.size(), 30u);
  for (std::size_t i = 1; i < pips.size(); ++i) EXPECT_GE(pips[i] - pips[i - 1], 0.1 - 1e-6);
  // 200 frames last 3.33 s, so one pip every six frames gives about 34. The bounds catch both a
  // spacing that lets extra pips in and one that slips to seven frames, which would give only 29.
  EXPECT_LT(pips.size(), 40u);
}

TEST_F(AudioService, a_loop_switched_off_and_on_again_resumes_where_it_was) {
  // This only registers the loop and returns its id; a voice is taken once the loop is held and a
  // frame runs.
  const auto music = audio.startLoop("music", AudioBus::Music);
  auto hold = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      audio.holdLoop(music, 1.0f);
      frame();
    }
  };
  hold(121);  // two seconds heard (the first frame starts it)
  audio.setEnabled(AudioBus::Music, false);
  // Still held while switched off, yet it gets no voice. This second must not count towards the
  // position: the loop resumes near 2.0 s, not 3.0 s.
  hold(60);
  EXPECT_EQ(audio.voicesInUse(), 0);
  audio.setEnabled(AudioBus::Music, true);
  hold(1);
  const auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_DOUBLE_EQ(r[0].offset, 0.0);
  // The tolerance is two frames, for the frames in which the loop starts and stops.
  EXPECT_NEAR(r[1].offset, 2.0, 1.0 / 30.0);
}

TEST_F(AudioService, an_id_kept_past_its_loop_controls_nothing_even_when_the_slot_is_reused) {
  const auto first = audio.startLoop("belt_hum", AudioBus::Effects);
  audio.stopLoop(first);
  const auto second = audio.startLoop("music", AudioBus::Music);
  ASSERT_GE(second, 0);
  EXPECT_NE(first, second);
  // Only the stale id is held in this frame, so a voice in use afterwards could only come from it
  // reaching the new loop.
  audio.holdLoop(first, 1.0f);
  frame();
  EXPECT_EQ(audio.voicesInUse(), 0) << "the stale id held the new loop";
  audio.holdLoop(second, 1.0f);
  frame();
  EXPECT_EQ(audio.voicesInUse(), 1);
  audio.stopLoop(first);
  audio.holdLoop(second, 1.0f);
  frame();
  EXPECT_EQ(audio.voicesInUse(), 1) << "the stale id stopped the new loop";
}

TEST_F(AudioService, the_history_lists_each_play_with_its_frame_gain_and_pitch) {
  frame();
  audio.play("purchase", 0.5f, 1.1f);
  frame();
  audio.play("ui_tap");
  // Switched off after ui_tap was asked but before the frame that would start it, so that ask is
  // lost as well as the later coin_tick.
  audio.setEnabled(AudioBus::Effects, false);
  audio.play("coin_tick");
  frame();
  const auto h = audio.history();
  ASSERT_EQ(h.size(), 1u);  // with the Sound switch off nothing else starts
  EXPECT_EQ(h[0].name, "purchase");
  // Frames count from 1: the empty frame above was the first, and purchase started in the second.
  EXPECT_EQ(h[0].frame, 2);
  EXPECT_FLOAT_EQ(h[0].gain, 0.5f * audio.busGain(AudioBus::Effects));
  EXPECT_FLOAT_EQ(h[0].pitch, 1.1f);
  EXPECT_EQ(audio.playCount(), 1);
}

TEST_F(AudioService, positional_sounds_fade_gently_with_distance_and_lean_to_their_side) {
  // The second vector points to the listener's right: a sound at positive x has to get a positive
  // pan.
  audio.setListener({0, 0, 0}, {1, 0, 0});
  struct Case {
    glm::vec3 at;
    float gain;  // share of full volume
    int side;    // -1 left, 0 middle, 1 right
  };
  // Ten units away is still full volume; beyond that, twice the distance halves the gain, 0.5 at
  // 28 and 0.25 at 56. The first case lies straight ahead on z, so it must not lean at all.
  const Case cases[] = {{{0, 0, 10}, 1.0f, 0}, {{28, 0, 0}, 0.5f, 1}, {{-56, 0, 0}, 0.25f, -1}};
  for (const auto& c : cases) {
    audio.playAt("thud", c.at, 0.5f);  // soft enough to stay under the limiter
    frame();
    const auto r = records().back();
    EXPECT_NEAR(r.volume / (0.5f * audio.busGain(AudioBus::Effects)), c.gain, 1e-3f) << c.at.x;
    // Turns the pan into -1, 0 or 1, with 0.01 either way counted as the middle.
    EXPECT_EQ((r.pan > 0.01f) - (r.pan < -0.01f), c.side) << c.at.x;
    EXPECT_LE(std::abs(r.pan), 0.6f);
  }
}

TEST_F(AudioService, a_loop_plays_while_it_is_held_and_lets_its_voice_go_when_not) {
  const auto hum = audio.startLoop("belt_hum", AudioBus::Effects);
  ASSERT_GE(hum, 0);
  audio.setListener({0, 0, 0}, {1, 0, 0});
  audio.holdLoopAt(hum, {0, 0, 5}, 0.5f);
  frame();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_TRUE(records()[0].loop);
  EXPECT_EQ(audio.voicesInUse(), 1);
  // Held from far away it only gets quieter; not held (its object switched off) it stops.
  audio.holdLoopAt(hum, {0, 0, 60}, 0.5f, 2.5f);
  frame();
  EXPECT_LT(playingGain(records()[0].voice), 0.2f * 0.5f);
  // A hold lasts for one frame. Nothing held the loop since the last one, so this frame gives its
  // voice back; the id stays valid and can be held again.
  frame();
  EXPECT_EQ(audio.voicesInUse(), 0);
  audio.holdLoopAt(hum, {0, 0, 5}, 0.5f);
  frame();
  EXPECT_EQ(records().size(), 2u);  // started again
  audio.stopLoop(hum);
  // stopLoop frees the voice at once, with no frame in between, unlike a hold that lapses.
  EXPECT_EQ(audio.voicesInUse(), 0);
}

TEST_F(AudioService, the_music_fades_to_a_quarter_under_a_panel_in_half_a_second_and_back) {
  const auto music = audio.startLoop("music", AudioBus::Music);
  auto hold = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      audio.holdLoop(music, 1.0f);
      frame();
    }
  };
  hold(1);
  const int voice = records()[0].voice;
  const float full = playingGain(voice);
  EXPECT_NEAR(full, audio.busGain(AudioBus::Music), 1e-5f);
  audio.setMusicDucked(true);
  // A quarter of a second, half-way through the fade: the gain must have left full volume without
  // having reached the quarter yet. Twenty more frames make 0.58 s, past the end of the fade.
  hold(15);
  EXPECT_GT(playingGain(voice), 0.3f * full);
  EXPECT_LT(playingGain(voice), 0.8f * full);
  hold(20);
  EXPECT_NEAR(playingGain(voice), 0.25f * full, 1e-3f);
  audio.setMusicDucked(false);
  hold(40);
  EXPECT_NEAR(playingGain(voice), full, 1e-3f);
}

TEST_F(AudioService, the_switches_silence_their_bus_at_once_and_live_in_the_store_under_their_own_keys) {
  engine::PrefsStore store;
  store.setInt("HapticsOn", 0);
  audio.useStore(&store);
  // The store holds neither switch yet, so a missing key reads as on.
  EXPECT_TRUE(audio.enabled(AudioBus::Effects));
  EXPECT_TRUE(audio.enabled(AudioBus::Music));
  // Long enough to be still sounding when the switch goes off; otherwise the drop in voices below
  // could be the sound simply ending.
  rec().setLength("purchase", 3.0f);
  const auto music = audio.startLoop("music", AudioBus::Music);
  audio.holdLoop(music, 1.0f);
  audio.play("purchase");
  frame();
  ASSERT_EQ(audio.voicesInUse(), 2);

  audio.setEnabled(AudioBus::Effects, false);
  audio.holdLoop(music, 1.0f);
  audio.play("ui_tap");
  frame();
  EXPECT_EQ(audio.voicesInUse(), 1);  // the purchase is cut, nothing new starts; the music plays
  EXPECT_EQ(records().size(), 2u);
  audio.setEnabled(AudioBus::Music, false);
  audio.holdLoop(music, 1.0f);
  frame();
  EXPECT_EQ(audio.voicesInUse(), 0);

  // The default of -1 tells a saved 0 from a key that was never written.
  EXPECT_EQ(store.getInt(Audio::kSoundKey, -1), 0);
  EXPECT_EQ(store.getInt(Audio::kMusicKey, -1), 0);
  EXPECT_EQ(store.getInt("HapticsOn", -1), 0);
  // A wiped store starts with both on again.
  store.deleteAll();
  // No second useStore call is needed: the switches follow the store even when it is wiped behind
  // the service's back.
  EXPECT_TRUE(audio.enabled(AudioBus::Effects));
  EXPECT_TRUE(audio.enabled(AudioBus::Music));
}

TEST_F(AudioService, muted_nothing_starts_and_the_switches_stay_as_saved) {
  audio.setMuted(true);
  const auto music = audio.startLoop("music", AudioBus::Music);
  audio.holdLoop(music, 1.0f);
  audio.play("coin_tick");
  frame();
  EXPECT_EQ(rec().startCount(), 0);
  // Mute is a state apart from the switches, so it silences the game without changing what the
  // player chose.
  EXPECT_TRUE(audio.enabled(AudioBus::Effects));
}

TEST_F(AudioService, paused_the_device_stands_still_asks_are_dropped_and_resume_picks_up) {
  rec().setLength("plane_takeoff", 1.0f);
  audio.play("plane_takeoff");
  frame();
  audio.pause();
  EXPECT_TRUE(rec().paused());
  audio.play("coin_tick");
  for (int i = 0; i < 120; ++i) frame();  // two seconds away: the take-off does not run out
  EXPECT_EQ(audio.voicesInUse(), 1);
  EXPECT_EQ(records().size(), 1u);
  audio.resume();
  EXPECT_FALSE(rec().paused());
  // 70 frames are about 1.17 s, enough for the one-second sound to finish now that time counts for
  // it again.
  for (int i = 0; i < 70; ++i) frame();
  EXPECT_EQ(audio.voicesInUse(), 0);
}

TEST_F(AudioService, a_name_the_device_lacks_is_said_once_and_stays_silent) {
  struct Picky : RecordingAudioDevice {
    // Refuses a single name and still calls the base, so the rest of the recording device works as
    // usual.
    bool prepare(int clip, std::string_view name) override {
      RecordingAudioDevice::prepare(clip, name);
      return name != "nothing";
    }
  };
  audio.setDevice(std::make_unique<Picky>());
  // The installed device is not offered as a recording one, even though Picky derives from that
  // class, so the checks below go through the log and the voice count.
  ASSERT_EQ(audio.recording(), nullptr);
  audio.play("nothing");
  audio.play("nothing");
  frame();
  int said = 0;
  for (const auto& l : log.lines()) said += l.find("\"nothing\"") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_EQ(audio.voicesInUse(), 0);
}

}  // namespace

namespace {

TEST(AudioDeviceSource, the_game_plays_on_the_recording_device_until_the_sounds_are_ready_then_on_theirs) {
  // Shared between the test and the source, which the service keeps, so the counts can still be
  // read after the service is gone. The made pointer does not own its device: it is valid only
  // while the service lives.
  struct Asked {
    int polls = 0, waits = 0;
    bool ready = false;
    RecordingAudioDevice* made = nullptr;
  };
  auto asked = std::make_shared<Asked>();
  // The source's contract: return false while not ready, or fill in the device and return true.
  // With wait set it may not put the answer off.
  auto source = [asked](std::unique_ptr<engine::AudioDevice>& device, bool wait) {
    ++asked->polls;
    asked->waits += wait ? 1 : 0;
    if (!asked->ready && !wait) return false;
    auto rec = std::make_unique<RecordingAudioDevice>();
    asked->made = rec.get();
    device = std::move(rec);
    return true;
  };
  {
    Audio audio;
    audio.setDeviceSource(source);
    EXPECT_TRUE(audio.waitingForDevice());
    const auto music = audio.startLoop("music", AudioBus::Music);
    RecordingAudioDevice* first = audio.recording();
    double now = 0.0;
    for (int i = 0; i < 5; ++i) {
      audio.holdLoop(music, 1.0f);
      audio.update(now += 1.0 / 60.0, 1.0f / 60.0f);
    }
    // One poll per update: the five frames asked five times, without waiting, and setting the
    // source did not poll by itself.
    EXPECT_EQ(asked->polls, 5);
    EXPECT_EQ(audio.recording(), first) << "the first frames do not wait for the sounds";
    asked->ready = true;
    audio.holdLoop(music, 1.0f);
    audio.update(now += 1.0 / 60.0, 1.0f / 60.0f);
    EXPECT_FALSE(audio.waitingForDevice());
    ASSERT_NE(asked->made, nullptr);
    EXPECT_EQ(&audio.device(), asked->made);
    // The music goes on on the new device, from its start.
    audio.holdLoop(music, 1.0f);
    audio.update(now += 1.0 / 60.0, 1.0f / 60.0f);
    const auto r = asked->made->records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "music");
    // The position reached on the first device is not carried over, although the loop had already
    // been held for five frames there.
    EXPECT_DOUBLE_EQ(r[0].offset, 0.0);
  }
  // Checked after the block, so the service's destruction is covered too.
  EXPECT_EQ(asked->waits, 0) << "a source that said it was done is never asked again";
  // A service that goes before its sounds were ready waits for them, so the making ends.
  auto late = std::make_shared<Asked>();
  {
    Audio audio;
    audio.setDeviceSource([late](std::unique_ptr<engine::AudioDevice>&, bool wait) {
      late->waits += wait ? 1 : 0;
      // Done only when told to wait. No update runs here, so the single wait counted below comes
      // from the destructor.
      return wait;
    });
  }
  EXPECT_EQ(late->waits, 1);
}

}  // namespace
