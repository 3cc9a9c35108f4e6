/*
 * Feeds the pile to the player piece by piece and pays for each piece once. PickUp opens a Flight,
 * and either the end of the flight or a suspension settles it, whichever comes first. Until then
 * the piece still counts as part of the saved pile.
 */
#include "passengers/only_money_get.h"

#include <algorithm>

#include "audio/sound_names.h"
#include "core/m_coin.h"
#include "core/ui_feedback.h"
#include "passengers/checked_trigger.h"
#include "platform/engine.h"

namespace game {

// Without a CheckedTrigger on the parent, ct is null and SavePile turns to saveWingPile.
void OnlyMoneyGet::onCreate() {
  engine::GameObject* parent = gameObject().parent();
  ct = parent ? parent->getComponent<CheckedTrigger>() : nullptr;
}

int OnlyMoneyGet::PiecesInFlight() const {
  return static_cast<int>(std::count_if(inFlight.begin(), inFlight.end(), [](const auto& f) { return !f->paid; }));
}

void OnlyMoneyGet::SavePile() {
  if (ct) ct->DataChange();
  else if (saveWingPile) saveWingPile();
}

void OnlyMoneyGet::onTriggerStay(engine::Collider& other) {
  engine::GameObject& who = other.gameObject();
  if (who.name() != "PlayerRoot" || gameObject().childCount() == 0) return;
  ++moneyInterval;
  if (static_cast<float>(moneyInterval) <= moneyNeedInterval) return;
  // Pick-up speeds up: from 2.0, pieces take 3, 2 and 2 calls, then one each.
  moneyNeedInterval = moneyNeedInterval < 1.0f ? 0.0f : moneyNeedInterval - 0.5f;
  moneyInterval = 0;
  PickUp(who);
}

void OnlyMoneyGet::PickUp(engine::GameObject& player) {
  engine::GameObject& piece = *gameObject().child(gameObject().childCount() - 1);
  // A piece still landing on the pile stops there: two tweens never move one piece.
  world().tweens().killTweensOf(piece.lifeRef());
  std::erase_if(inFlight, [](const auto& f) { return f->paid; });
  auto flight = std::make_shared<Flight>();
  flight->coins = Pay();
  inFlight.push_back(flight);
  piece.setParent(&player, true);
  world().audio().play(audio::sound::kCoinCollect, 0.7f);
  // The piece has left the pile and its flight is listed, so the saved total holds: 6 becomes 5 +
  // 1.
  SavePile();

  // In the player's local space, so the piece follows the player as it walks.
  const glm::vec3 from = piece.localPosition();
  engine::Ref<engine::GameObject> ref(piece);
  engine::Ref<OnlyMoneyGet> self(this);
  world()
      .tweens()
      .path(from, {from, from / 2.0f + glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)}, 0.5f,
            engine::PathType::CatmullRom, [ref](glm::vec3 p) { if (ref) ref->setLocalPosition(p); }, piece.lifeRef())
      .onComplete([ref, flight, self] {
        // False if a suspension has already paid; the feedback is then skipped.
        const bool paidNow = Settle(*flight);
        if (self) self->SavePile();
        if (paidNow && ref && ref->parent()) UI_Feedback::Collected(flight->coins, *ref->parent());
        if (ref) ref->setActive(false);
      });
  engine::tweenScale(piece, piece.localScale() * 0.3f, 0.5f);
  // The path is tied to the piece's life, so the piece must outlast its 0.5 s.
  world().destroy(piece, 1.0f);
}

bool OnlyMoneyGet::Settle(Flight& f) {
  if (f.paid) return false;
  f.paid = true;
  M_Coin::GetCoin(f.coins);
  return true;
}

void OnlyMoneyGet::onSuspend() {
  // Callbacks still running share these Flight objects and find them paid, so clearing the list is
  // harmless.
  for (auto& f : inFlight) Settle(*f);
  inFlight.clear();
  SavePile();
}

void OnlyMoneyGet::Register(engine::ComponentRegistry& r) {
  r.add<OnlyMoneyGet>("OnlyMoneyGet")
      .field("classNum", &OnlyMoneyGet::classNum)
      .check([](const OnlyMoneyGet& z, engine::LayoutCheck& out) {
        if (z.classNum < 0 || z.classNum > 2) out.problem("classNum", "must be a class index 0, 1 or 2");
        bool zone = false;
        for (const auto& c : z.gameObject().components())
          if (auto* col = dynamic_cast<const engine::Collider*>(c.get()); col && col->isTrigger) zone = true;
        if (!zone) out.problem("", "needs a trigger collider on the money pile");
      });
}

}  // namespace game
