/*
 * Turns the saved level number into a template name and that name into a clone standing in the
 * world. Start-up and plain level changes both end in InitLevel and Build, while GoNextAirport
 * settles the store first and calls Build itself. The saved template key ties the other saved keys
 * to the template they were made on, so Init compares it with the template due now before anything
 * is cloned. Wipes go through WipeStore, and the wipe callbacks run before the rebuild so that
 * values held in memory match the emptied store.
 */
#include "core/m_level.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/game_context.h"
#include "core/m_coin.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/services.h"

namespace game {

namespace {

// The player's own switches: they outlive every wipe of the store.
constexpr const char* kKeptKeys[] = {engine::Haptics::kSettingKey, engine::Audio::kSoundKey, engine::Audio::kMusicKey};

}  // namespace

// The OnLevelChange action passes false and so moves on one level, whereas NextLevel is static and
// finds the level through M_Main::main.
M_Level::M_Level() {
  // Level data can wire buttons and events to these by name.
  bindAction("OnLevelChange", [this] { OnLevelChange(false); });
  bindAction("NextLevel", [] { NextLevel(); });
  bindAction("ClearJson", [] { ClearJson(); });
  bindAction("GoNextAirport", [this] { GoNextAirport(); });
}

int M_Level::Level() { return GetOrCreateInt("Level", 1); }

void M_Level::SetLevel(int value) { World().prefs().setInt("Level", value); }

// Null until the game root has published itself with a HUD, so callers test the result before
// writing to it.
engine::Text* M_Level::LevelText() {
  if (!M_Main::main || !M_Main::main->ui) return nullptr;
  return M_Main::main->ui->levelText.get();
}

// Levels up to teach + loop load their own number, and later ones repeat the loop part. With teach
// 2 and loop 3, level 6 gives 4 % 3 = 1 and loads 3, while level 8 gives 6 % 3 = 0 and loads 5,
// the last of the loop. With loop 0 the remainder is level - teach, so the level loads its own
// number.
int M_Level::LoadIndex(int level, int teach, int loop) {
  if (level <= teach + loop) return level;
  // Remainder truncated toward zero; a loop of 0 means no loop at all.
  const int r = loop == 0 ? level - teach : (level - teach) % loop;
  return r == 0 ? teach + loop : teach + r;
}

std::string M_Level::TemplateName(int level) const {
  return levelName + std::to_string(LoadIndex(level, teachCount, loopCount));
}

// The counts come first because both later steps derive the template name from them.
// SetAsideForeignKeys must run before InitLevel, as Build overwrites the template key it compares.
void M_Level::Init() {
  teachCount = levelTeachCount;
  loopCount = levelLoopCount;
  SetAsideForeignKeys();
  InitLevel();
}

// Changes the index of later loads without reloading the level that stands. The default counts of
// 0 and 0 let each level number load its own index.
void M_Level::InitCount(int _teachCount, int _loopCount) {
  teachCount = _teachCount;
  loopCount = _loopCount;
}

// Level number and switches are copied out before deleteAll and written back with their stored
// types. The template key is not among them, so callers that need it write it again afterwards.
void M_Level::WipeStore() {
  auto& prefs = World().prefs();
  const int level = Level();
  std::vector<std::pair<std::string, engine::PrefValue>> kept;
  for (const char* key : kKeptKeys)
    if (auto it = prefs.entries().find(key); it != prefs.entries().end()) kept.emplace_back(key, it->second);
  prefs.deleteAll();
  SetLevel(level);
  for (const auto& [key, value] : kept) {
    if (const int* i = std::get_if<int>(&value)) prefs.setInt(key, *i);
    else if (const float* f = std::get_if<float>(&value)) prefs.setFloat(key, *f);
    else prefs.setString(key, std::get<std::string>(value));
  }
}

// With levelName "L", no tutorial and a loop of 3, a save at level 2 without the key has "L1" but
// wants "L2", so its keys are set aside. At level 4 the index is 1 again, the names agree and the
// keys stay in use.
void M_Level::SetAsideForeignKeys() {
  auto& prefs = World().prefs();
  if (!prefs.hasKey("Level")) return;  // a fresh install
  const int level = Level();
  const std::string want = TemplateName(level);
  // A save without the key comes from the one-airport game, where every level played index 1.
  const std::string had = prefs.hasKey(kTemplateKey) ? prefs.getString(kTemplateKey) : levelName + "1";
  if (had == want) return;
  // Only keys beyond the level, the template and the switches are worth a file and a wipe; without
  // such keys the template name alone is updated.
  bool others = false;
  for (const auto& [key, value] : prefs.entries())
    others = others || (key != "Level" && key != kTemplateKey &&
                        std::find_if(std::begin(kKeptKeys), std::end(kKeptKeys), [&name = key](const char* k) { return name == k; }) ==
                            std::end(kKeptKeys));
  if (others) {
    nlohmann::json keys = nlohmann::json::object();
    for (const auto& [key, value] : prefs.entries()) std::visit([&, k = key](const auto& v) { keys[k] = v; }, value);
    auto& files = World().files();
    const auto folder = files.dataPath() / "set-aside";
    const auto file = folder / ("prefs-" + had + "-at-level" + std::to_string(level) + ".json");
    const nlohmann::json doc = {{"comment", "The saved keys of " + had + ", kept aside when level " + std::to_string(level) +
                                                " began to load " + want + " instead."},
                                {"keys", keys}};
    if (files.dataPath().empty() || !files.createFolders(folder) || !files.writeText(file, doc.dump(1) + "\n")) {
      // Nothing is thrown away that could not be kept: the level plays on the keys it has.
      World().log().write("level: the saved keys of " + had + " could not be kept aside (" + files.lastError() +
                          "); level " + std::to_string(level) + " plays " + want + " on them");
      // Recording the new template here makes the names agree at the next start, so the same keys
      // are not taken for foreign ones again.
      prefs.setString(kTemplateKey, want);
      return;
    }
    World().log().write("level: the saved keys of " + had + " are kept in " + file.string() + "; level " +
                        std::to_string(level) + " starts " + want + " afresh");
    WipeStore();
  }
  prefs.setString(kTemplateKey, want);
  prefs.flush();
}

// The rules become current and their callbacks run before the clone is made, so components of the
// new level start with the right rules and prices.
void M_Level::Build(engine::GameObject& tpl, const std::string& name) {
  LevelRules::SetCurrent(LevelRules::Of(tpl), name);
  if (M_Main::main && M_Main::main->ui)
    if (auto* t = M_Main::main->ui->airportText.get()) {
      const std::string& title = LevelRules::Current().title;
      t->text = "Airport " + std::to_string(Level()) + (title.empty() ? "" : ": " + title);
    }
  s_OnRulesChanged.Run();
  insLevel = &world().clone(tpl);
  loadedAt = world().time();
  auto& prefs = world().prefs();
  if (!prefs.hasKey(kTemplateKey) || prefs.getString(kTemplateKey) != name) prefs.setString(kTemplateKey, name);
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
  Build(*tpl, name);
}

// The old instance stops at once but is destroyed after ten seconds. With _re true the saved
// number stays and the same level is built anew.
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

// Restarts the current level number on an emptied store: WipeStore keeps the number and
// OnLevelChange(true) does not raise it. The closing GetCoin(0) brings the HUD in line with the
// balance.
void M_Level::NextLevel() {
  WipeStore();
  s_OnStoreWiped.Run();
  M_Main::main->level->OnLevelChange(true);
  M_Coin::GetCoin(0);
}

// With a cap of 300, 1234 coins give 123 and 5400 give 300; a negative balance gives 0. The cap
// must not be below 0, as std::clamp needs ordered bounds.
int M_Level::StartBonus(int coins, const AirportRules& rules) {
  return std::clamp(coins / 10, 0, rules.startBonusMax);
}

// Leaves the saved keys alone, so the panel can call it each time it opens. When the rules have
// problems they are still returned, and the first problem is the one reported.
M_Level::NextAirport M_Level::PreviewNext() const {
  NextAirport next;
  const int level = Level();
  // Adding 1 to the largest int would overflow.
  if (level == std::numeric_limits<int>::max()) {
    next.problem = "there is no level after " + std::to_string(level);
    return next;
  }
  next.level = level + 1;
  next.templateName = TemplateName(next.level);
  engine::GameObject* tpl = world().resources().loadTemplate(next.templateName);
  if (!tpl) {
    next.problem = "the level template \"" + next.templateName + "\" is missing or has problems";
    return next;
  }
  next.rules = LevelRules::Of(*tpl);
  if (const auto problems = next.rules.Problems(); !problems.empty()) {
    next.problem = next.templateName + ": LevelRules." + problems.front();
    return next;
  }
  next.bonus = StartBonus(M_Coin::Coin(), next.rules);
  next.ok = true;
  return next;
}

bool M_Level::GoNextAirport() {
  const NextAirport next = PreviewNext();
  if (!next.ok) {
    world().log().write("level: cannot go on to level " + std::to_string(next.level) + ": " + next.problem +
                        "; the player stays on level " + std::to_string(Level()));
    return false;
  }
  engine::GameObject* tpl = world().resources().loadTemplate(next.templateName);
  // Read before the wipe, which deletes the balance.
  const int left = M_Coin::Coin();
  const int coins = kStartCoins + next.bonus;
  // One write: the level, the switches, the template, the start balance and bonus.
  WipeStore();
  auto& prefs = world().prefs();
  SetLevel(next.level);
  prefs.setString(kTemplateKey, next.templateName);
  prefs.setInt(kStartBonusKey, next.bonus);
  // Written straight to the store, so airportListener below is what reports the jump from the old
  // balance to the new one.
  prefs.setInt("Coin", coins);
  prefs.flush();
  // The old airport goes at the end of this frame rather than after the usual ten seconds: its
  // piles, counters and flights would otherwise save into the new airport's store (at a quit or
  // a trip to the background) and pay its coins still in flight into the new wallet.
  if (auto* old = insLevel.get()) {
    old->setActive(false);
    world().destroy(*old);
  }
  s_OnStoreWiped.Run();
  if (auto* text = LevelText()) text->text = "Level" + std::to_string(next.level);
  Build(*tpl, next.templateName);
  if (airportListener) airportListener(left, coins);
  M_Coin::GetCoin(0);
  world().log().write("level: on to level " + std::to_string(next.level) + " (" + next.templateName + "), " +
                      std::to_string(left) + " coins left behind, a start bonus of " + std::to_string(next.bonus));
  return true;
}

// Deletes the listed files whatever their extension, except the lock file. An empty data path ends
// it before anything is listed.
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
  // The data fields fill the per-component counts, not the static ones in force; Init copies them
  // over.
  r.add<M_Level>("M_Level")
      .field("levelName", &M_Level::levelName, engine::Required)
      .field("teachCount", &M_Level::levelTeachCount)
      .field("loopCount", &M_Level::levelLoopCount);
}

}  // namespace game
