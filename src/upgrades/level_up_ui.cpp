/*
 * Runs the shop panel: opens it for one class and shop type, fills the cards with levels and
 * prices, sells upgrades and slides the panels in and out. Show, CloseUI and the clicks change the
 * state at once, while onFrame carries the slides on and notices a changed balance or a vanished
 * zone. Everything on the cards comes from OnUIRefresh, which caches the levels and the balance
 * that RefreshButton draws from. A purchase compares that cache with the live values before it
 * pays, then stores the new level and refreshes.
 */
#include "upgrades/level_up_ui.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "audio/sound_names.h"
#include "core/extend.h"
#include "core/game_context.h"
#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "core/ui_feedback.h"
#include "platform/ease.h"
#include "upgrades/level_up_effect.h"
#include "upgrades/level_up_trigger.h"

namespace game {

namespace {

// How far above its resting place a panel waits off screen, in canvas units.
constexpr float kSlideHeight = 900.0f;

// Gives null past the last child. A negative index from Panel turns into a huge unsigned one and
// so ends as null too.
engine::GameObject* childOf(const engine::GameObject& o, std::size_t i) {
  return i < o.childCount() ? o.child(i) : nullptr;
}

void setText(engine::GameObject* o, const std::string& text) {
  if (auto* t = o ? o->getComponent<engine::Text>() : nullptr) t->text = text;
}

void setActive(engine::GameObject* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

// The number is checked before it is cast, so a kind outside the enum gives null and reads as
// nothing for sale.
const std::vector<int>* LevelUpUI::PriceTable(int k, int c) {
  return IsLevelUpName(k) ? LevelUpManager::Prices(static_cast<LevelUpName>(k), c) : nullptr;
}

// Reads the level at the class LevelUpClass gives, the same place a purchase writes to, so a kind
// shared by all classes shows the same level in each shop.
int LevelUpUI::CurrentLevel(int k, int c) {
  if (!IsLevelUpName(k)) return 0;
  const auto kind = static_cast<LevelUpName>(k);
  return LevelUpManager::Level(kind, LevelUpClass(kind, c));
}

engine::GameObject* LevelUpUI::Panel(int index) const { return childOf(gameObject(), static_cast<std::size_t>(index)); }

// The kind's row names both the list and the place in it. A list that is too short or an unset
// entry gives null, which callers must check.
engine::Button* LevelUpUI::ButtonOf(LevelUpName kind) const {
  if (!IsLevelUpName(static_cast<int>(kind))) return nullptr;
  const LevelUpKind& row = LevelUpKindOf(kind);
  const auto& list = row.shop == LevelUpType::Manager ? managerBtns : hrBtns;
  const auto j = static_cast<std::size_t>(row.card);
  return j < list.size() ? list[j].get() : nullptr;
}

void LevelUpUI::onCreate() {
  instance = this;
  // The position is captured by value, since the loop variable is gone when the click comes; the
  // shop type is fixed for each list.
  for (int j = 0; j < static_cast<int>(managerBtns.size()); ++j)
    if (auto* b = managerBtns[j].get()) b->addClickAction([this, j] { LevelUpBtnOnClick(0, j); });
  for (int j = 0; j < static_cast<int>(hrBtns.size()); ++j)
    if (auto* b = hrBtns[j].get()) b->addClickAction([this, j] { LevelUpBtnOnClick(1, j); });
  for (int i = 0; i < 2; ++i) {
    if (engine::GameObject* p = Panel(i)) {
      // Read before any slide has moved the panel: PlaceSlide works from this position, so a later
      // reading would make the panel drift.
      slides[i].rest = p->localPosition();
      slides[i].in = p->activeSelf();
      // A panel that the layout leaves switched on counts as fully shown, so closing slides it out
      // like any other.
      slides[i].t = slides[i].in ? 1.0f : 0.0f;
    }
  }
}

void LevelUpUI::Show(int _classNum, int managerHR, const LevelUpTrigger* opener) {
  // A refused request leaves an open shop exactly as it was.
  if (managerHR < 0 || managerHR > 1 || _classNum < 0 || _classNum >= LevelUpManager::classAmont) {
    world().log().write("upgrades: no shop of type " + std::to_string(managerHR) + " for class " +
                        std::to_string(_classNum));
    return;
  }
  classNum = _classNum;
  open = true;
  openedBy = opener;
  byZone = opener != nullptr;
  // Needs classNum set above, and runs before the panel is switched on so that it appears with
  // this class's prices.
  OnUIRefresh();
  // A neighbouring shop's panel gives way at once.
  if (engine::GameObject* other = Panel(1 - managerHR); other && other->activeSelf()) {
    other->setActive(false);
    // Back to hidden and at rest, keeping only the resting place, so the next opening slides in
    // from the top.
    slides[1 - managerHR] = {slides[1 - managerHR].rest, 0.0f, false, false};
    PlaceSlide(1 - managerHR);
  }
  if (engine::GameObject* p = Panel(managerHR)) {
    p->setActive(true);
    StartSlide(managerHR, true);
  }
}

void LevelUpUI::CloseUI() {
  open = false;
  openedBy = nullptr;
  byZone = false;
  // Panels stay active here; onFrame switches each off once its slide has reached 0.
  for (int i = 0; i < 2; ++i)
    if (engine::GameObject* p = Panel(i); p && p->activeSelf()) StartSlide(i, false);
  setActive(moveControlRoot.get(), true);
}

void LevelUpUI::StartSlide(int index, bool in) {
  Slide& s = slides[index];
  // Nothing to do when the panel is already heading that way or has arrived. A change of direction
  // halfway keeps t, so a panel at 0.4 turns round from there instead of jumping to an end.
  if (s.in == in && (s.moving || s.t == (in ? 1.0f : 0.0f))) return;
  s.in = in;
  s.moving = true;
  PlaceSlide(index);
}

void LevelUpUI::PlaceSlide(int index) {
  const Slide& s = slides[index];
  engine::GameObject* p = Panel(index);
  if (!p) return;
  // Out is the way in played backwards: a small dip before it flies off.
  const float shown = s.t >= 1.0f ? 1.0f : engine::evaluateEase(engine::Ease::OutBack, s.t);
  // A shown of 0 puts the panel the full 900 units up and 1 puts it at rest. The ease overshoots 1
  // on the way: 1.05 would place it 45 units below its rest.
  p->setLocalPosition(s.rest + glm::vec3(0.0f, kSlideHeight * (1.0f - shown), 0.0f));
}

void LevelUpUI::onFrame() {
  // A zone switched off or destroyed under the player never reports the player leaving.
  if (open && byZone && (!openedBy || !openedBy->active())) CloseUI();
  // The refresh stores the new balance, so this runs once for a change and not on each frame.
  if (open && M_Coin::Coin() != shownBalance) OnUIRefresh();

  const float dt = world().unscaledDeltaTime();
  for (int i = 0; i < 2; ++i) {
    Slide& s = slides[i];
    if (!s.moving) continue;
    // A frame of 0.07 s moves t by 0.2 on the way in and by 0.35 on the way out. The clamp lands
    // exactly on 0 or 1, which is what ends the slide on the next line.
    s.t = std::clamp(s.t + (s.in ? dt / SlideInSeconds : -dt / SlideOutSeconds), 0.0f, 1.0f);
    s.moving = s.t > 0.0f && s.t < 1.0f;
    PlaceSlide(i);
    // Only now, so the panel stays visible for the whole way out.
    if (s.t <= 0.0f && Panel(i)) Panel(i)->setActive(false);
  }
}

void LevelUpUI::OnUIRefresh() {
  classLevel.clear();
  // All levels must be in place before the buttons are drawn, because RefreshButton indexes this
  // list by kind.
  for (int k = 0; k < LevelUpNameCount; ++k) classLevel.push_back(CurrentLevel(k, classNum));
  shownBalance = M_Coin::Coin();
  for (int k = 0; k < LevelUpNameCount; ++k)
    if (engine::Button* b = ButtonOf(static_cast<LevelUpName>(k))) RefreshButton(*b, k);
}

void LevelUpUI::RefreshButton(engine::Button& button, int k) {
  const std::vector<int>* prices = PriceTable(k, classNum);
  const int level = classLevel[static_cast<std::size_t>(k)];
  engine::GameObject& o = button.gameObject();
  engine::GameObject* price = childOf(o, 2);
  engine::GameObject* levelLabel = childOf(o, 3);
  engine::GameObject* marker = childOf(o, 4);
  // What the next level does, on cards that have room for it (child 5).
  setText(childOf(o, 5), UpgradeEffect(k, level, prices ? static_cast<int>(prices->size()) : level));
  // The level doubles as the index of the next price. With three prices, levels 0 to 2 are for
  // sale under the labels Level1 to Level3, and level 3 shows Max. A kind without a price list
  // shows Max as well.
  if (prices && level >= 0 && level < static_cast<int>(prices->size())) {
    const int cost = (*prices)[static_cast<std::size_t>(level)];
    const bool can = shownBalance >= cost;
    setText(levelLabel, "Level" + std::to_string(level + 1));
    setText(price, std::to_string(cost));
    setActive(price, true);
    button.interactable = can;
    setActive(marker, can);
  } else {
    setText(price, " ");
    setActive(price, false);
    setActive(marker, false);
    setText(levelLabel, "Max");
    button.interactable = false;
  }
}

void LevelUpUI::LevelUpBtnOnClick(int type, int btnNum) {
  if (type < 0 || type > 1) return;
  const std::optional<LevelUpName> sold = LevelUpSoldAt(static_cast<LevelUpType>(type), btnNum);
  if (!sold) return;
  const int c = classNum;
  const int k = static_cast<int>(*sold);
  const std::vector<int>* prices = PriceTable(k, c);
  // Before the first refresh the list is empty, and the -1 makes the check below refuse the
  // purchase.
  const int level = classLevel.size() == static_cast<std::size_t>(LevelUpNameCount) ? classLevel[k] : -1;
  // The buttons show what the last refresh saw; the balance may have fallen since (an unlock zone
  // the player walked into), so the purchase asks again and buys nothing it cannot pay for.
  if (!open || !prices || level < 0 || level >= static_cast<int>(prices->size()) || level != CurrentLevel(k, c) ||
      M_Coin::Coin() < (*prices)[static_cast<std::size_t>(level)]) {
    world().log().write("upgrades: kind " + std::to_string(k) + " in class " + std::to_string(c) + " not bought");
    // Brings the cards up to date, so the player sees why the click bought nothing.
    if (open) OnUIRefresh();
    return;
  }

  auto& prefs = world().prefs();
  const std::string timesKey = "LevelUpTimes" + std::to_string(c);
  if (!prefs.hasKey(timesKey)) {
    prefs.setInt(timesKey, 0);
    prefs.flush();
  }
  // The count of purchases stops at the int limit instead of wrapping round to below zero.
  const int times = prefs.getInt(timesKey);
  prefs.setInt(timesKey, times < INT_MAX ? times + 1 : times);

  world().log().write(std::to_string(c) + (LevelUpKindOf(*sold).airportWide ? " 通用搬运上限" : " ") + std::to_string(k) + " " +
                      std::to_string(level));
  // Kept as a plain number, since the feedback at the end needs it after the level has moved on.
  const int price = (*prices)[static_cast<std::size_t>(level)];
  M_Coin::GetCoin(-price);
  world().audio().play(audio::sound::kPurchase);
  // Stored before the refresh, which then reads both the new level and the reduced balance. The
  // class goes through LevelUpClass just as in CurrentLevel.
  Extend::ChangeValue(LevelUpManager::allLevel, k, LevelUpClass(*sold, c), level + 1);
  OnUIRefresh();
  if (engine::Button* card = ButtonOf(*sold)) UI_Feedback::Bought(card->gameObject(), price);
}

void LevelUpUI::Register(engine::ComponentRegistry& r) {
  r.add<LevelUpUI>("LevelUpUI")
      .field("moveControlRoot", &LevelUpUI::moveControlRoot, engine::Required)
      .field("managerBtns", &LevelUpUI::managerBtns, engine::Required)
      .field("hrBtns", &LevelUpUI::hrBtns, engine::Required)
      .check([](const LevelUpUI& ui, engine::LayoutCheck& out) {
        const engine::GameObject& o = ui.gameObject();
        if (o.childCount() < 2) out.problem("", "needs the Manager panel at child 0 and the HR panel at child 1");
        if (!ui.moveControlRoot) out.problem("moveControlRoot", "must be set (it is switched on when the shop closes)");
        const struct {
          const char* field;
          const std::vector<engine::Ref<engine::Button>>& list;
          std::size_t panel;
        } lists[] = {{"managerBtns", ui.managerBtns, 0}, {"hrBtns", ui.hrBtns, 1}};
        for (const auto& l : lists) {
          // Clicks are wired by position, so a list of another length is reported once and its
          // buttons are not looked at.
          if (l.list.size() != 3) {
            out.problem(l.field, "needs exactly 3 buttons, got " + std::to_string(l.list.size()));
            continue;
          }
          for (std::size_t j = 0; j < 3; ++j) {
            const std::string which = std::string(l.field) + "[" + std::to_string(j) + "]";
            const engine::Button* b = l.list[j].get();
            if (!b) {
              out.problem(l.field, which + " is not set");
              continue;
            }
            const engine::GameObject& bo = b->gameObject();
            // A missing panel has been reported above; the size test keeps this line from asking
            // for a child that is not there.
            if (l.panel < o.childCount() && !bo.isDescendantOf(*o.child(l.panel)))
              out.problem(l.field, which + " (\"" + bo.path() + "\") must lie under panel child " + std::to_string(l.panel));
            // Child 4 is the highest one required, hence five children. The loop below reads
            // children 2 and 3 without a test of its own and depends on this exit.
            if (bo.childCount() < 5) {
              out.problem(l.field, which + " (\"" + bo.path() + "\") needs children 2 (price), 3 (level) and 4 (marker)");
              continue;
            }
            // The marker is left out because it is only switched on and off and needs no text.
            for (std::size_t c : {2u, 3u})
              if (!bo.child(c)->getComponent<engine::Text>())
                out.problem(l.field, which + ": child " + std::to_string(c) + " (\"" + bo.child(c)->path() +
                                         "\") needs a Text");
          }
        }
      });
}

}  // namespace game
