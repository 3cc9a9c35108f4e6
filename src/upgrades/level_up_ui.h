// The shop panel on the HUD, shared by every shop zone: child 0 is the Manager shop's panel,
// child 1 the HR shop's. Each of the six buttons shows its upgrade's next level and price and
// buys it. Button children: 2 the price label, 3 the level label, 4 the affordability marker,
// and where there is a child 5, its text says what the next level does (level_up_effect.h).
//
// A purchase is checked again when it is clicked (balance, level, a panel that was refreshed at
// all), and the panel refreshes by itself when the balance changes while it is open. Panels
// slide in from the top when a shop opens and back out when it closes; the slide runs on
// unscaled time and is only presentation: the shop counts as closed from the moment it closes.
#pragma once

#include <vector>

#include "core/level_up_name.h"
#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class LevelUpTrigger;

class LevelUpUI : public engine::Component {
 public:
  static inline engine::GameStatic<LevelUpUI*> instance{nullptr};

  engine::Ref<engine::GameObject> moveControlRoot;
  std::vector<engine::Ref<engine::Button>> managerBtns;
  std::vector<engine::Ref<engine::Button>> hrBtns;
  // The six levels as shown, rebuilt at every refresh (entry 4 is the airport-wide capacity).
  std::vector<int> classLevel;

  static constexpr float SlideInSeconds = 0.35f;
  static constexpr float SlideOutSeconds = 0.2f;

  // Opens the shop of type managerHR (0 Manager, 1 HR) for wing _classNum; `opener` is the zone
  // that asked, so that only its leaving closes the panel.
  void Show(int _classNum, int managerHR, const LevelUpTrigger* opener = nullptr);
  void CloseUI();
  void OnUIRefresh();
  void LevelUpBtnOnClick(int type, int btnNum);

  bool IsOpen() const { return open; }
  bool OpenedBy(const LevelUpTrigger* zone) const { return open && openedBy.get() == zone; }
  int ClassNum() const { return classNum; }
  // The card that sells a kind, or null.
  engine::Button* ButtonOf(LevelUpName kind) const;

  int creationOrder() const override { return -1; }
  void onCreate() override;
  void onFrame() override;
  void onDestroyed() override {
    if (instance == this) instance = nullptr;
  }

  static void Register(engine::ComponentRegistry& r);

 private:
  // The price list of kind k as bought in wing c (capacity: the class-index-0 list), or null.
  static const std::vector<int>* PriceTable(int k, int c);
  static int CurrentLevel(int k, int c);
  void RefreshButton(engine::Button& button, int k);
  engine::GameObject* Panel(int index) const;
  void StartSlide(int index, bool in);
  void PlaceSlide(int index);

  int classNum = 0;
  bool open = false;
  engine::Ref<const LevelUpTrigger> openedBy;
  bool byZone = false;  // opened by a zone, which may go away without a leave
  int shownBalance = 0;
  // Presentation: each panel's resting place and where its slide stands (0 hidden .. 1 shown).
  struct Slide {
    glm::vec3 rest{0.0f};
    float t = 0.0f;
    bool in = false;
    bool moving = false;
  };
  Slide slides[2];
};

}  // namespace game
