/*
 * Accepts any barrel but null: detaches it, sends it to a point 1.2 units above the tank's origin
 * and counts it at once, before it lands.
 */
#include "logistics/fuel_tank.h"

#include "logistics/item_control.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

bool FuelTank::AddOilForFirst(engine::GameObject* oil) {
  if (!oil) return false;
  oil->setParent(nullptr, true);
  if (auto* ic = oil->getComponent<ItemControl>()) ic->ChangePos(gameObject().position() + glm::vec3(0, 1.2f, 0), 1.0f, false);
  // The delay equals the 1 second flight above; change both together.
  world().destroy(*oil, 1.0f);
  ++received;
  if (label)
    if (auto* text = label->getComponent<engine::Text>()) text->text = std::to_string(received);
  return true;
}

void FuelTank::Register(engine::ComponentRegistry& r) {
  r.add<FuelTank>("FuelTank").field("label", &FuelTank::label);
}

}  // namespace game
