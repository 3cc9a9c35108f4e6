#include "logistics/conveyor.h"

#include "core/level_up_manager.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "logistics/ai_worker.h"
#include "logistics/fuel_site.h"
#include "logistics/item_control.h"
#include "logistics/oir_trigger.h"
#include "platform/object_tweens.h"
#include "platform/world.h"

namespace game {

int Conveyor::ConveyorLevel() const { return LevelUpManager::Level(LevelUpName::oilSpeed, classNum); }

int Conveyor::MaxCount() const { return MaxCountAt(LevelUpManager::Level(LevelUpName::oilCapacity, classNum)); }

engine::GameObject* Conveyor::Site() const {
  engine::GameObject* group = gameObject().parent();
  return group ? group->parent() : nullptr;
}

void Conveyor::onCreate() {
  spawnTrans = fuel_site::Descend(Site(), {3});
  sucTrans = fuel_site::Descend(Site(), {1, 0});
}

void Conveyor::onFrame() {
  const int carrier = LevelUpManager::Level(LevelUpName::carrier, classNum);
  if (carrier > aiWorker) {
    aiWorker = carrier;
    if (auto* w = fuel_site::Descend(Site(), {4, 0}))
      if (auto* worker = w->getComponent<AIWorker>()) worker->WorkerLevelUp(carrier);
  }
  if (InPile() + OnBelt() >= MaxCount()) return;
  // A paused frame (time scale 0) is not counted, or the belt would fill up during a pause.
  if (world().deltaTime() <= 0.0f) return;
  if (++interval < CheckMaxInterval()) return;
  interval = 0;
  MakeBarrel();
}

void Conveyor::MakeBarrel() {
  const PrefebNeed* prefeb = M_Main::main ? M_Main::main->prefeb.get() : nullptr;
  if (!prefeb || !prefeb->oil || !spawnTrans) return;
  engine::GameObject& barrel = world().clone(*prefeb->oil, &gameObject());
  barrel.setPosition(spawnTrans->position());
  engine::Ref<Conveyor> self(this);
  engine::Ref<engine::GameObject> ref(barrel);
  engine::tweenLocalPosition(barrel, spawnTrans->localPosition() + glm::vec3(4.0f, 0.0f, 0.0f), ConveyorSpeed())
      .onComplete([self, ref] {
        if (self && ref) self->Land(*ref);
      });
}

void Conveyor::Land(engine::GameObject& barrel) {
  if (!sucTrans) return;
  // The first free marker: with several barrels on the belt at once (a fast frame rate), counting
  // the belt as well would put two barrels on one marker.
  const glm::vec3 to = OirTrigger::MarkerPosition(*sucTrans, InPile());
  barrel.setParent(sucTrans.get(), true);
  engine::Tween landing = engine::tweenPosition(barrel, to, 0.3f);
  // Kept as the barrel's move, so that a hand-over during the landing stops it.
  if (auto* ic = barrel.getComponent<ItemControl>()) ic->tweener = landing;
}

void Conveyor::Register(engine::ComponentRegistry& r) {
  r.add<Conveyor>("Conveyor")
      .field("classNum", &Conveyor::classNum, engine::Required)
      .check([](const Conveyor& c, engine::LayoutCheck& out) {
        if (c.classNum < 0 || c.classNum >= LevelUpManager::classAmont)
          out.problem("classNum", "must be a class index 0.." + std::to_string(LevelUpManager::classAmont - 1));
        fuel_site::CheckSite(c.gameObject(), out);
      });
}

}  // namespace game
