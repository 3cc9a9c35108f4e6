#include "core/m_level.h"

#include "core/game_context.h"
#include "core/m_coin.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace game {

M_Level::M_Level() {
  // Level data can wire buttons and events to these by name.
  bindAction("OnLevelChange", [this] { OnLevelChange(false); });
  bindAction("NextLevel", [] { NextLevel(); });
  bindAction("ClearJson", [] { ClearJson(); });
}

int M_Level::Level() { return GetOrCreateInt("Level", 1); }

void M_Level::SetLevel(int value) { World().prefs().setInt("Level", value); }

engine::Text* M_Level::LevelText() {
  if (!M_Main::main || !M_Main::main->ui) return nullptr;
  return M_Main::main->ui->levelText.get();
}

int M_Level::LoadIndex(int level, int teach, int loop) {
  if (level <= teach + loop) return level;
  // Remainder truncated toward zero; a loop of 0 means no loop at all.
  const int r = loop == 0 ? level - teach : (level - teach) % loop;
  return r == 0 ? teach + loop : teach + r;
}

void M_Level::Init() {
  teachCount = 0;
  loopCount = 1;
  InitLevel();
}

void M_Level::InitCount(int _teachCount, int _loopCount) {
  teachCount = _teachCount;
  loopCount = _loopCount;
}

void M_Level::InitLevel() {
  const int level = Level();
  if (auto* text = LevelText()) text->text = "Level" + std::to_string(level);
  const std::string name = levelName + std::to_string(LoadCount());
  engine::GameObject* tpl = world().resources().loadTemplate(name);
  if (!tpl) {
    // The game keeps running on the root scene, without an airport.
    world().log().write("level: no usable level template \"" + name + "\" for level " + std::to_string(level));
    insLevel = nullptr;
    return;
  }
  insLevel = &world().clone(*tpl);
}

void M_Level::OnLevelChange(bool _re) {
  if (auto* old = insLevel.get()) {
    old->setActive(false);
    world().destroy(*old, 10.0f);
  }
  if (!_re) SetLevel(Level() + 1);
  InitLevel();
}

void M_Level::JumpLevel(int tarLevel) {
  SetLevel(tarLevel);
  M_Main::main->level->OnLevelChange(true);
}

void M_Level::NextLevel() {
  const int level = Level();
  World().prefs().deleteAll();
  SetLevel(level);
  s_OnStoreWiped.Run();
  M_Main::main->level->OnLevelChange(true);
  M_Coin::GetCoin(0);
}

void M_Level::ClearJson() {
  auto& files = World().files();
  const auto folder = files.dataPath();
  if (folder.empty() || !files.isDirectory(folder)) return;
  const auto list = files.listFiles(folder, true);
  if (!list) return;
  World().log().write(std::to_string(list->size()));
  for (const auto& f : *list) {
    if (f.filename() == engine::FolderLock::kFileName) continue;  // held by this game while it runs
    World().log().write(f.filename().string() + " has been deleted");
    files.deleteFile(f);
  }
}

void M_Level::Register(engine::ComponentRegistry& r) {
  r.add<M_Level>("M_Level").field("levelName", &M_Level::levelName, engine::Required);
}

}  // namespace game
