/*
 * Keeps one plane's fuel and passenger counts and shows them on its gauge, label and hints. AddOri
 * raises the fuel count as soon as a barrel is accepted, while passengers reach nowCus only after
 * the wait in WaitRefresh. CanFly reads both counts. FlyCost leaves them standing for 5 s before
 * CostOil lowers them, so the plane still counts as full just after its send-off.
 */
#include "flights/airport.h"

#include <string>

#include "core/ui_feedback.h"
#include "logistics/item_control.h"
#include "platform/world.h"

namespace game {

namespace {

// Child a of child b of ... of o, or null where the chain breaks.
engine::GameObject* descendant(const engine::GameObject& o, std::initializer_list<std::size_t> indices) {
  engine::GameObject* at = nullptr;
  for (std::size_t i : indices) {
    // at is null only on the first step, which therefore starts from o; a later null has already
    // returned. An empty index list also gives null.
    at = at ? at->child(i) : o.child(i);
    if (!at) return nullptr;
  }
  return at;
}

}  // namespace

Airport::Airport() { bindAction("CostOil", [this] { CostOil(); }); }

engine::Image* Airport::Gauge() const {
  engine::GameObject* o = descendant(gameObject(), {1, 1, 0});
  return o ? o->getComponent<engine::Image>() : nullptr;
}

engine::Text* Airport::Label() const {
  engine::GameObject* o = descendant(gameObject(), {1, 2, 0});
  return o ? o->getComponent<engine::Text>() : nullptr;
}

bool Airport::AddOri(engine::GameObject* oriItem, const std::vector<glm::vec3>& path) {
  if (!oriItem || oriNum >= maxOriNum) return false;
  oriItem->setParent(nullptr, true);
  // Without a parent, local coordinates are world coordinates.
  if (auto* item = oriItem->getComponent<ItemControl>()) item->ChangePos(path, 3.0f, true);
  // The extra 0.1 s lets the barrel finish its 3 s route before it is destroyed.
  world().destroy(*oriItem, 3.1f);
  // Counted at once rather than on arrival, so barrels still in the air take up room in the tank
  // and cannot overfill it.
  ++oriNum;
  BreathUI();
  RefreshOilUI();
  if (oriNum == maxOriNum)
    if (engine::Image* gauge = Gauge()) UI_Feedback::Filled(gauge->gameObject().position());
  return true;
}

void Airport::FlyCost() { invoke("CostOil", 5.0f); }

void Airport::CostOil() {
  nowCus = 0;
  oriNum -= flyNeedOriNum;
  RefreshOilUI();
}

void Airport::RefreshCusUI(int cusNum) { startRoutine(WaitRefresh(cusNum)); }

// Each check-in starts its own wait with its own number, so passengers appear aboard one after
// another, spaced as they checked in. Until the wait ends CanFly does not see them.
engine::Routine Airport::WaitRefresh(int cusNum) {
  co_await engine::WaitSeconds{refreshDelay};
  nowCus = cusNum;
  RefreshCusUIImmediately(cusNum);
  BreathUI();
}

// Writes the label only; nowCus keeps its value.
void Airport::RefreshCusUIImmediately(int cusNum) {
  if (engine::Text* label = Label()) label->text = std::to_string(cusNum) + "/" + std::to_string(cusCapacity);
}

void Airport::RefreshOilUI() {
  engine::Image* gauge = Gauge();
  if (!gauge) return;
  // Three barrels of six fill half the gauge and colour it red; six fill it and turn it green.
  gauge->fillAmount = (1.0f / static_cast<float>(maxOriNum)) * static_cast<float>(oriNum);
  gauge->color = oriNum < flyNeedOriNum ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 1, 0, 1);
}

void Airport::BreathUI() {
  // At most one hint plays: ten aboard with four barrels plays the fuel hint, seven aboard with
  // six barrels the passenger hint. With both or neither missing, both pause.
  const bool fuelOnly = nowCus == cusCapacity && oriNum < flyNeedOriNum;
  const bool passengersOnly = nowCus <= cusCapacity - 1 && oriNum >= flyNeedOriNum;
  if (auto* a = oil.get()) fuelOnly ? a->Play() : a->Pause();
  if (auto* a = cus.get()) passengersOnly ? a->Play() : a->Pause();
}

void Airport::Register(engine::ComponentRegistry& r) {
  r.add<Airport>("Airport")
      .field("oriNum", &Airport::oriNum)
      .field("oil", &Airport::oil)
      .field("cus", &Airport::cus)
      .check([](const Airport& a, engine::LayoutCheck& out) {
        if (!a.Gauge()) out.problem("", "child 1/1/0 must carry the fuel gauge (an Image)");
        if (!a.Label()) out.problem("", "child 1/2/0 must carry the passenger label (a Text)");
        const engine::GameObject* effect = a.gameObject().child(2);
        if (!effect || !effect->child(1)) out.problem("", "child 2 must be the flight effect, with the landing effect as its child 1");
        if (a.oriNum < 0 || a.oriNum > maxOriNum)
          out.problem("oriNum", "must be 0.." + std::to_string(maxOriNum) + ", got " + std::to_string(a.oriNum));
      });
}

}  // namespace game
