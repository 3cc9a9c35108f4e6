/*
 * Runs the hired worker's loop between the two stations of its site. The load is the number of
 * children under the hand object: onFrame compares it with maxNum and flips state, and Walk turns
 * state into a destination. OirTrigger calls GetItem and PutItem while the worker stands in a
 * station's zone. PutItem leaves the barrel under the hand, so the caller must re-parent it before
 * the delayed Sorting runs.
 */
#include "logistics/ai_worker.h"

#include "logistics/fuel_site.h"
#include "logistics/item_control.h"
#include "platform/object_tweens.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace game {

AIWorker::AIWorker() { bindAction("Sorting", [this] { Sorting(); }); }

engine::GameObject* AIWorker::Hand() const { return fuel_site::Descend(&gameObject(), {0, 0}); }

int AIWorker::HandNum() const {
  engine::GameObject* hand = Hand();
  return hand ? static_cast<int>(hand->childCount()) : 0;
}

void AIWorker::GetItem(engine::GameObject* item) {
  engine::GameObject* hand = Hand();
  if (!item || !hand) return;
  // Parented before the count is read, so n includes this item: 1 for the first barrel in an empty
  // hand, 2 for the next.
  item->setParent(hand, true);
  const float n = static_cast<float>(HandNum());
  if (auto* ic = item->getComponent<ItemControl>()) ic->ChangePos({0.0f, handInterval * n + 0.6f, 0.45f}, 0.5f, true);
  item->setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (anml) anml->setBool("Hand", true);
}

engine::GameObject* AIWorker::PutItem(ItemType type) {
  engine::GameObject* found = nullptr;
  if (engine::GameObject* hand = Hand()) {
    for (std::size_t i = hand->childCount(); i-- > 0;) {
      auto* ic = hand->child(i)->getComponent<ItemControl>();
      if (ic && ic->type == type) {
        found = hand->child(i);
        break;
      }
    }
  }
  invoke("Sorting", 0.1f);
  return found;
}

void AIWorker::Sorting() {
  // The pose is updated here and not in PutItem, where the barrel being handed out still counts as
  // a child.
  if (anml) anml->setBool("Hand", HandNum() > 0);
  engine::GameObject* hand = Hand();
  if (!hand) return;
  for (std::size_t i = 0; i < hand->childCount(); ++i)
    if (auto* ic = hand->child(i)->getComponent<ItemControl>())
      ic->ChangePos({0.0f, handInterval * static_cast<float>(i + 1) + 0.1f, 0.45f}, 0.5f, true);
}

void AIWorker::WorkerLevelUp(int _maxNum) {
  gameObject().setActive(true);
  maxNum = _maxNum;
}

// With maxNum 2, the second barrel sets state 1; one barrel left keeps it there, and an empty hand
// returns it to 0. move is set on the change alone, so waiting at a station does not restart the
// trip each frame.
void AIWorker::onFrame() {
  if (state == 0 && HandNum() >= maxNum) {
    state = 1;
    move = true;
  }
  if (state == 1 && HandNum() <= 0) {
    state = 0;
    move = true;
  }
  if (move) Walk();
}

void AIWorker::Walk() {
  move = false;
  engine::GameObject* group = gameObject().parent();
  // State 0 leads to site child 1 and state 1 to child 2. move is already cleared, so if the
  // station is missing the next try comes with the next state change.
  engine::GameObject* station = fuel_site::Descend(group ? group->parent() : nullptr, {static_cast<std::size_t>(state) + 1, 0});
  if (!station) return;
  auto& rnd = world().random();
  const glm::vec3 target = station->position() + glm::vec3(rnd.range(-0.5f, 0.5f), 0.0f, rnd.range(-0.5f, 0.5f));
  // A new trip replaces the one still running, so two glides never pull the worker at once.
  walkAnim.kill();
  walkMove.kill();
  engine::Ref<engine::Animator> a = anml;
  walkAnim = world().tweens().timer(5.0f, gameObject().lifeRef());
  walkAnim.onUpdate([a] { if (a) a->setBool("WorkerMove", true); }).onComplete([a] {
    if (a) a->setBool("WorkerMove", false);
  });
  walkMove = engine::tweenWalk(gameObject(), target, 5.0f).setEase(engine::Ease::Linear);
  // Aims at the worker's own height, so it turns without tilting.
  gameObject().lookAt(glm::vec3(target.x, gameObject().position().y, target.z));
}

void AIWorker::Register(engine::ComponentRegistry& r) {
  r.add<AIWorker>("AIWorker")
      .field("anml", &AIWorker::anml, engine::Required)
      .check([](const AIWorker& w, engine::LayoutCheck& out) {
        const engine::GameObject& o = w.gameObject();
        if (const engine::GameObject* hand = w.Hand()) fuel_site::CheckOnlyItems(*hand, out, "the worker's hand holder");
        else out.problem("", "the worker needs its hand holder at child 0 -> child 0");
        bool tagged = false;
        for (std::size_t i = 0; i < o.childCount() && !tagged; ++i)
          tagged = o.child(i)->tag() == "Worker" && o.child(i)->getComponent<engine::Collider>() != nullptr;
        // OirTrigger looks for the AIWorker on the parent of the tagged collider, so a direct
        // child is required.
        if (!tagged) out.problem("", "the worker needs a child with a collider tagged \"Worker\"");
        if (!o.getComponent<engine::Body>()) out.problem("", "the worker needs a Body, or its collider meets no trigger zone");
      });
}

}  // namespace game
