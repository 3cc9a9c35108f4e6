#include "passengers/ai_cus_ins.h"

#include "audio/sound_names.h"
#include "passengers/cus_manager.h"
#include "platform/engine.h"

namespace game {

engine::GameObject* AICusIns::Bus() {
  // Found when first needed: the flight control orders the first busload in its creation
  // step, before this stop has had a first frame.
  if (!busTrans) busTrans = gameObject().child(1);
  return busTrans.get();
}

void AICusIns::ComeCus(int cusNum) {
  const engine::GameObject* stand = gameObject().parent();
  if (stand && !stand->activeSelf()) {
    waitNum = cusNum;
    waitIns = true;
    return;
  }
  const engine::LifeRef life = gameObject().lifeRef();
  const glm::vec3 away = busOriLocalPos - glm::vec3(0.0f, 0.0f, 10.0f);
  if (engine::GameObject* bus = Bus()) {
    bus->setLocalPosition(away);
    bus->setActive(true);
    engine::tweenLocalPosition(*bus, busOriLocalPos, 2.0f);
    world().audio().playAt(audio::sound::kBusArrive, gameObject().position(), 0.7f);
  }
  engine::Ref<AICusIns> self(this);
  for (int i = 0; i < cusNum; ++i) {
    world().tweens().timer(static_cast<float>(i) + 2.0f, life).onComplete([self] {
      if (!self || !self->cusManager) return;
      if (engine::GameObject* arrival = self->gameObject().child(0)) self->cusManager->InsCus(self->classNum, *arrival);
    });
  }
  world().tweens().timer(static_cast<float>(cusNum) + 2.0f, life).onComplete([self, away] {
    engine::GameObject* bus = self ? self->Bus() : nullptr;
    if (!bus) return;
    engine::Ref<engine::GameObject> busRef(*bus);
    engine::tweenLocalPosition(*bus, away, 2.0f).onComplete([busRef] {
      if (busRef) busRef->setActive(false);
    });
  });
}

void AICusIns::onFirstFrame() { Bus(); }

void AICusIns::onFrame() {
  // The stop runs only while in service, so an order kept while it was out is served on its
  // first frame (and on the first frame after any later return to service).
  if (!waitIns) return;
  const int n = waitNum;
  waitIns = false;
  waitNum = 0;
  ComeCus(n);
}

void AICusIns::Register(engine::ComponentRegistry& r) {
  r.add<AICusIns>("AICusIns")
      .field("cusManager", &AICusIns::cusManager, engine::Required)
      .field("classNum", &AICusIns::classNum)
      .check([](const AICusIns& s, engine::LayoutCheck& out) {
        const engine::GameObject& o = s.gameObject();
        if (o.childCount() < 2) out.problem("", "needs child 0, the arrival point, and child 1, the bus");
        if (!o.parent()) out.problem("", "needs a parent: its active flag puts the stop in service");
        if (s.classNum < 0 || s.classNum > 2) out.problem("classNum", "must be a class index 0, 1 or 2");
        if (s.cusManager && !s.cusManager->QueueContainer(s.classNum))
          out.problem("cusManager", "has no queue for class " + std::to_string(s.classNum));
      });
}

}  // namespace game
