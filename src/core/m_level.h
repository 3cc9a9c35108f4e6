// The level loader: keeps the level number in the store, shows it in the HUD, maps it to a
// template load index (tutorial levels once, then a loop), clones that template and replaces
// it on a level change. The way on to the next airport (GoNextAirport) checks the next template
// before anything is wiped, keeps the player's switches and hands a start bonus over.
#pragma once

#include <functional>
#include <string>

#include "core/callback_list.h"
#include "core/level_rules.h"
#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class M_Level : public engine::Component {
 public:
  std::string levelName;
  // Level data ("teachCount", "loopCount"): the counts Init puts in force. The defaults are the
  // one-airport game's: every level number loads index 1.
  int levelTeachCount = 0;
  int levelLoopCount = 1;

  static inline engine::GameStatic<int> teachCount{0};
  static inline engine::GameStatic<int> loopCount{1};
  // Run by NextLevel and GoNextAirport right after they wipe the store, before the level is
  // rebuilt, so that what the game holds in memory (the upgrade levels) follows the wiped store.
  static inline engine::GameStatic<CallbackList> s_OnStoreWiped;
  // Run whenever a level's rules have become the current ones, before its template is cloned
  // (the upgrade prices follow them).
  static inline engine::GameStatic<CallbackList> s_OnRulesChanged;
  // Hears the way on to the next airport: the coins left behind and the balance the next
  // airport starts with (the autoplay bot's books); may be empty.
  static inline engine::GameStatic<std::function<void(int coinsLeft, int coinsNow)>> airportListener;

  // Saved keys of the way on. "LevelTemplate": the template whose zones the saved keys belong
  // to. "StartBonus": the bonus the current airport started with.
  static constexpr const char* kTemplateKey = "LevelTemplate";
  static constexpr const char* kStartBonusKey = "StartBonus";
  // A new airport's balance before its start bonus, as a fresh install's.
  static constexpr int kStartCoins = 1000;

  static int Level();
  static void SetLevel(int value);
  static engine::Text* LevelText();
  // The template index for a level number with the given tutorial and loop counts.
  static int LoadIndex(int level, int teach, int loop);
  // The name of the template that level number loads with the counts in force.
  std::string TemplateName(int level) const;

  void Init();
  static void InitCount(int _teachCount = 0, int _loopCount = 0);
  void OnLevelChange(bool _re = false);
  static void JumpLevel(int tarLevel);
  static void NextLevel();
  static void ClearJson();

  // What the next airport would be. `ok` false (with `problem` saying why) when its template is
  // missing or fails its checks.
  struct NextAirport {
    bool ok = false;
    int level = 0;
    std::string templateName;
    AirportRules rules;
    int bonus = 0;  // the start bonus the coins held now would give
    std::string problem;
  };
  NextAirport PreviewNext() const;
  // The start bonus `coins` left behind give an airport of `rules`: a tenth, at most its cap.
  static int StartBonus(int coins, const AirportRules& rules);
  // GO: on to the next level's airport. Checks its template first; one that is missing or
  // fails its checks leaves everything as it is (false, and the log says why). Otherwise wipes
  // the store but the level number and the Sound, Music and Vibration switches, writes the start
  // balance and bonus, and clones the next template once. The old airport is switched off at
  // once and destroyed at the end of the frame, so nothing of it writes into the wiped store.
  bool GoNextAirport();

  engine::GameObject* Instance() const { return insLevel.get(); }
  // Game time when the level instance was cloned.
  static double LoadedAt() { return loadedAt; }
  M_Level();

  static void Register(engine::ComponentRegistry& r);

 private:
  static int LoadCount() { return LoadIndex(Level(), teachCount, loopCount); }
  void InitLevel();
  // Clones `tpl` as the level instance and makes its rules the current ones.
  void Build(engine::GameObject& tpl, const std::string& name);
  // A save whose keys belong to another template than its level number loads now (a save of
  // the one-airport game past level 1): its keys are kept aside in a file and the level starts
  // fresh, with its number and the switches.
  void SetAsideForeignKeys();
  // Deletes every key but the level number and the switches.
  static void WipeStore();
  engine::Ref<engine::GameObject> insLevel;
  static inline engine::GameStatic<double> loadedAt{0.0};
};

}  // namespace game
