// The level loader: keeps the level number in the store, shows it in the HUD, maps it to a
// template load index (tutorial levels once, then a loop), clones that template and replaces
// it on a level change.
#pragma once

#include <string>

#include "core/callback_list.h"
#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class M_Level : public engine::Component {
 public:
  std::string levelName;

  static inline engine::GameStatic<int> teachCount{0};
  static inline engine::GameStatic<int> loopCount{1};
  // Run by NextLevel right after it wipes the store, before the level is rebuilt, so that what
  // the game holds in memory (the upgrade levels) follows the wiped store.
  static inline engine::GameStatic<CallbackList> s_OnStoreWiped;

  static int Level();
  static void SetLevel(int value);
  static engine::Text* LevelText();
  // The template index for a level number with the given tutorial and loop counts.
  static int LoadIndex(int level, int teach, int loop);

  void Init();
  static void InitCount(int _teachCount = 0, int _loopCount = 0);
  void OnLevelChange(bool _re = false);
  static void JumpLevel(int tarLevel);
  static void NextLevel();
  static void ClearJson();

  engine::GameObject* Instance() const { return insLevel.get(); }
  M_Level();

  static void Register(engine::ComponentRegistry& r);

 private:
  static int LoadCount() { return LoadIndex(Level(), teachCount, loopCount); }
  void InitLevel();
  engine::Ref<engine::GameObject> insLevel;
};

}  // namespace game
