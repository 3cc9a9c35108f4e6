#include "tools/setting_control.h"

#include <gtest/gtest.h>

#include "core/m_coin.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "support/fn_input.h"
#include "support/game_fixture.h"
#include "support/layout_check.h"

using namespace game;
using testing_support::FnInput;
using testing_support::GameFixture;

namespace {

// Screen points on a 1080x1920 screen (one pixel per canvas unit).
constexpr glm::vec2 kGear{998, 90};
constexpr glm::vec2 kToggle{750, 450};
constexpr glm::vec2 kSound{750, 580};
constexpr glm::vec2 kMusic{750, 710};
constexpr glm::vec2 kFloor{540, 1500};

class SettingsFixture : public GameFixture {
 protected:
  void begin() {
    start(&input);
    steps(1);
  }
  // A press at `at` frames from now, released `hold` frames later.
  void tap(glm::vec2 p, int at = 1, int hold = 1) {
    const int base = static_cast<int>(world->frameCount());
    input.fn = [=](int frame, engine::InputFrame& out) {
      if (frame - base == at) out.press(p);
      if (frame - base == at + hold) out.release(p);
    };
  }
  engine::GameObject& panel() { return *world->find("HUD/Canvas/SetPanel"); }
  engine::GameObject& mark() { return *panel().child(1)->child(0); }
  SettingControl& control() { return *world->find("HUD/Canvas/SetBtn")->getComponent<SettingControl>(); }

  FnInput input;
};

}  // namespace

TEST_F(SettingsFixture, the_gear_opens_and_closes_the_panel) {
  begin();
  EXPECT_FALSE(panel().activeSelf());
  tap(kGear);
  steps(2);  // the click lands on the release
  EXPECT_TRUE(panel().activeSelf());
  // Pressing the gear again is a press on the UI: only the click closes the panel.
  tap(kGear, 1, 3);
  steps(2);
  EXPECT_TRUE(UI_Manager::InUI);
  EXPECT_TRUE(panel().activeSelf());
  steps(2);
  EXPECT_FALSE(panel().activeSelf());
}

TEST_F(SettingsFixture, a_floor_tap_closes_the_panel_in_the_same_frame_and_still_starts_a_drag) {
  begin();
  control().OpenSet();
  ASSERT_TRUE(panel().activeSelf());
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    if (frame - base == 1) out.press(kFloor);
    if (frame - base >= 2) out.move(kFloor + glm::vec2(0, -200));
  };
  steps(1);
  EXPECT_FALSE(panel().activeSelf());
  EXPECT_FALSE(UI_Manager::InUI);
  EXPECT_TRUE(UI_Control::ui_Control->gameObject().child(0)->activeSelf());  // the stick is down
  steps(20);
  EXPECT_TRUE(PlayerMove::playerMove->Moving());
  EXPECT_GT(PlayerMove::playerMove->gameObject().position().z, 0.2f);
}

TEST_F(SettingsFixture, the_toggle_flips_its_mark_and_the_haptics_setting_which_survives_a_restart) {
  begin();
  tap(kGear);
  steps(2);
  EXPECT_TRUE(mark().activeSelf());  // on by default
  EXPECT_TRUE(world->haptics().enabled());
  tap(kToggle);
  steps(2);
  EXPECT_TRUE(panel().activeSelf());  // a tap on the panel keeps it open
  EXPECT_FALSE(mark().activeSelf());
  EXPECT_FALSE(world->haptics().enabled());
  steps(5);  // the haptic gate reopens
  const int pulses = world->haptics().pulseCount();
  M_Coin::GetCoin(1);
  EXPECT_EQ(world->haptics().pulseCount(), pulses);  // no pulse while off

  // The level data shows the mark on; the next run shows the setting that was saved.
  input.fn = nullptr;
  start(&input);
  steps(1);
  EXPECT_FALSE(world->haptics().enabled());
  control().OpenSet();
  EXPECT_FALSE(mark().activeSelf());
  control().ChangeState();
  steps(1);
  EXPECT_TRUE(world->haptics().enabled());
  steps(5);
  const int before = world->haptics().pulseCount();
  M_Coin::GetCoin(1);
  EXPECT_EQ(world->haptics().pulseCount(), before + 1);
}

TEST_F(SettingsFixture, the_sound_and_music_switches_show_their_saved_setting_and_silence_their_bus) {
  // A player who turned the music off last time.
  start(&input);
  world->prefs().setInt(engine::Audio::kMusicKey, 0);
  begin();
  engine::GameObject& soundMark = *panel().find("SoundToggle/On");
  engine::GameObject& musicMark = *panel().find("MusicToggle/On");
  tap(kGear);
  steps(2);
  ASSERT_TRUE(panel().activeSelf());
  EXPECT_TRUE(soundMark.activeSelf());
  EXPECT_FALSE(musicMark.activeSelf());
  EXPECT_TRUE(mark().activeSelf());  // the vibration switch is its own
  auto& rec = *world->audio().recording();
  auto heard = [&](std::string_view name) {
    int n = 0;
    for (const auto& r : rec.records()) n += r.name == name;
    return n;
  };
  EXPECT_EQ(heard("music"), 0);
  EXPECT_EQ(heard("panel_open"), 1);
  EXPECT_EQ(heard("ui_tap"), 1);
  EXPECT_TRUE(world->audio().musicDucked());

  tap(kMusic);
  steps(3);
  EXPECT_TRUE(musicMark.activeSelf());
  EXPECT_EQ(world->prefs().getInt(engine::Audio::kMusicKey, -1), 1);
  EXPECT_EQ(heard("music"), 1);  // on again, under the open panel
  tap(kSound);
  steps(3);
  EXPECT_TRUE(panel().activeSelf());
  EXPECT_FALSE(soundMark.activeSelf());
  EXPECT_EQ(world->prefs().getInt(engine::Audio::kSoundKey, -1), 0);
  EXPECT_TRUE(world->haptics().enabled());  // untouched
  const int taps = heard("ui_tap");
  tap(kGear);
  steps(3);
  EXPECT_FALSE(panel().activeSelf());
  EXPECT_EQ(heard("ui_tap"), taps);  // effects are off: the tap and the close are silent
  EXPECT_EQ(heard("panel_close"), 0);
  EXPECT_FALSE(world->audio().musicDucked());

  // The next run shows what was saved.
  input.fn = nullptr;
  begin();
  control().OpenSet();
  steps(1);
  EXPECT_FALSE(panel().find("SoundToggle/On")->activeSelf());
  EXPECT_TRUE(panel().find("MusicToggle/On")->activeSelf());
}

TEST(SettingControlChecks, the_level_checker_finds_a_missing_button_toggle_or_mark) {
  auto scene = [](const char* gear, const char* toggle) {
    return std::string(R"({"objects": [{"name": "Gear", "components": [)") + gear +
           R"({"type": "SettingControl", "show": "Panel"}]}, {"name": "Panel", "children": [{"name": "Back"}, )" + toggle + "]}]}";
  };
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"a sound panel", scene(R"({"type": "Button"}, )", R"({"name": "T", "components": [{"type": "Button"}], "children": [{"name": "On"}]})"), ""},
      {"no settings button", scene("", R"({"name": "T", "components": [{"type": "Button"}], "children": [{"name": "On"}]})"),
       "Gear: SettingControl: its object has no Button"},
      {"no toggle button", scene(R"({"type": "Button"}, )", R"({"name": "T", "children": [{"name": "On"}]})"),
       "SettingControl.show: child 1 of the panel \"Panel\" must carry a Button"},
      {"no mark", scene(R"({"type": "Button"}, )", R"({"name": "T", "components": [{"type": "Button"}]})"),
       "SettingControl.show: the toggle \"Panel/T\" needs a child 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}
