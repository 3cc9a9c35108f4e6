/*
 * Runs one passenger's life as a chain of tweened walks: Init places it and starts the first,
 * GoOne adds one for each step of the queue, and Checked starts the last two and schedules its
 * destruction. moveTweener and posNum are the state these share. onFrame reads both, and offers
 * the passenger for check-in only at place 0 with no walk running. The callbacks hold Refs and
 * test them, because a passenger, its bag or the exit point can be gone before a tween ends.
 */
#include "passengers/ai_cus.h"

#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "passengers/cus_manager.h"
#include "passengers/wait_checked.h"
#include "platform/engine.h"

namespace game {

// The passenger must already be a child of its queue container, because QueueTarget finds the spot
// through the parent.
void AICus::Init(int _classNum, int _posNum, CusManager* _cusManager, engine::GameObject& insTrans) {
  engine::GameObject* variants = gameObject().child(0);
  const int count = variants ? static_cast<int>(variants->childCount()) : 0;
  insNum = world().random().range(0, count);
  if (count > 0) {
    engine::GameObject* variant = variants->child(static_cast<std::size_t>(insNum));
    variant->setActive(true);
    anm = variant->getComponent<engine::Animator>();
  }
  classNum = _classNum;
  posNum = _posNum;
  cusManager = _cusManager;
  waitChecked = WaitChecked::instance.get();

  // Placed before QueueTarget is asked: its fallback is the passenger's own position, so without a
  // spot it stays at insTrans.
  gameObject().setPosition(insTrans.position());
  const glm::vec3 target = QueueTarget();
  Face(target);
  SetWalk(true);
  moveTweener = WalkTo(target, 2.0f, engine::Ease::Linear);
  // Only variant 0 gets the "Bag" bool; the others keep their Animator's own setting.
  if (insNum == 0 && anm) anm->setBool("Bag", true);
}

// Climbs from the passenger to the queue container and on to the class node, whose child 1 holds
// the spots; posNum 3 reads child 3 of that. A gap in the chain or a negative posNum yields the
// current position.
glm::vec3 AICus::QueueTarget() const {
  const engine::GameObject* container = gameObject().parent();
  const engine::GameObject* cls = container ? container->parent() : nullptr;
  const engine::GameObject* positions = cls ? cls->child(1) : nullptr;
  const engine::GameObject* spot = positions && posNum >= 0 ? positions->child(static_cast<std::size_t>(posNum)) : nullptr;
  return spot ? spot->position() : gameObject().position();
}

void AICus::Face(glm::vec3 target) {
  // Turned about the vertical only: a passenger stays upright whatever the heights.
  const glm::vec3 here = gameObject().position();
  target.y = here.y;
  // A target straight above, below or on the passenger leaves no direction to look in, so the old
  // facing stays.
  if (glm::length(target - here) > 1e-4f) gameObject().lookAt(target);
}

void AICus::SetWalk(bool walking) {
  if (anm) anm->setBool("CusWalk", walking);
}

// The caller has to store the returned tween in moveTweener, or onFrame would take the passenger
// for one already standing.
engine::Tween AICus::WalkTo(glm::vec3 target, float seconds, engine::Ease ease) {
  engine::Ref<AICus> self(this);
  return engine::tweenWalk(gameObject(), target, seconds).setEase(ease).onComplete([self] {
    if (self) self->SetWalk(false);
  });
}

// posNum drops at once, even if the step itself has to wait for a running walk. The target is
// worked out here, from the new number, and not when the step starts.
void AICus::GoOne() {
  --posNum;
  const glm::vec3 target = QueueTarget();
  SetWalk(true);
  engine::Ref<AICus> self(this);
  auto stepUp = [self, target] {
    if (!self) return;
    self->Face(target);
    // The walk tween from the moment it is made: until it ends, nobody takes this passenger
    // for one standing at its place.
    self->moveTweener = self->WalkTo(target, 0.3f, engine::Ease::OutQuad);
  };
  // A passenger still walking finishes that walk, then goes straight to its latest place.
  if (moveTweener.isRunning()) moveTweener.onComplete(stepUp);
  else stepUp();
}

void AICus::onFrame() {
  if (posNum != 0 || moveTweener.isRunning() || !waitChecked) return;
  // An occupied slot is left alone, so offering again each frame changes nothing.
  if (!waitChecked->Waiting(classNum)) waitChecked->SetWaiting(classNum, this);
}

// Needs posNum 0, as the decrement below is what brings it to -1.
void AICus::Checked(engine::GameObject& planePos, std::array<glm::vec3, 3> path) {
  SendBag(path);
  M_Main::Shake();
  ShowEmo();
  if (cusManager) cusManager->CutCus(classNum);
  --posNum;  // -1: never takes a waiting slot again
  SetWalk(true);

  engine::Ref<AICus> self(this);
  engine::Ref<engine::GameObject> exit(planePos);
  Face(planePos.position());
  // Calls tweenWalk directly: the callback in WalkTo would switch the walk animation off at the
  // exit point, between the two legs.
  moveTweener = engine::tweenWalk(gameObject(), planePos.position(), 6.0f)
                    .setEase(engine::Ease::Linear)
                    .onComplete([self, exit] {
                      if (!self) return;
                      engine::GameObject* final = exit ? exit->child(0) : nullptr;
                      if (!final) {
                        self->gameObject().setActive(false);
                        return;
                      }
                      self->Face(final->position());
                      self->moveTweener = engine::tweenWalk(self->gameObject(), final->position(), 2.8f)
                                              .setEase(engine::Ease::Linear)
                                              .onComplete([self] {
                                                if (self) self->gameObject().setActive(false);
                                              });
                    });
  // Out of the queue container, so the next passenger's position counts only those queued.
  gameObject().setParent(nullptr, true);
  // The legs take 6 s and 2.8 s, so at 9 s the passenger has been hidden for 0.2 s. The bag, back
  // after 1.25 s plus 0.5 s, goes with it.
  world().destroy(gameObject(), 9.0f);
}

void AICus::SendBag(std::array<glm::vec3, 3> path) {
  if (insNum < 0 || insNum >= static_cast<int>(bags.size()) || !bags[static_cast<std::size_t>(insNum)]) return;
  engine::GameObject& bag = *bags[static_cast<std::size_t>(insNum)];
  // The trip starts where the bag is now, so it doesn't jump.
  path[0] = bag.position();
  // Parent and local position have to be read before the bag is detached, as both change then.
  bagRoot = bag.parent();
  bagOriLocalPos = bag.localPosition();
  bag.setParent(nullptr, true);
  engine::Ref<AICus> self(this);
  engine::Ref<engine::GameObject> bagRef(bag);
  engine::tweenPath(bag, {path.begin(), path.end()}, 1.25f, engine::PathType::Linear).onComplete([self, bagRef] {
    engine::GameObject* b = bagRef.get();
    if (!b) return;
    engine::GameObject* root = self ? self->bagRoot.get() : nullptr;
    if (!root) {
      // Its passenger is gone (the level was replaced): the bag goes too.
      b->world().destroy(*b);
      return;
    }
    // The passenger is walking by now. Sliding back in local space lets the bag catch up with it
    // and end exactly where it was carried.
    b->setParent(root, true);
    engine::tweenLocalPosition(*b, self->bagOriLocalPos, 0.5f);
  });
}

void AICus::ShowEmo() {
  engine::GameObject* holder = M_Main::main && M_Main::main->prefeb ? M_Main::main->prefeb->emo.get() : nullptr;
  if (!holder || holder->childCount() == 0) return;
  const int pick = world().random().range(0, static_cast<int>(holder->childCount()));
  engine::GameObject& emo = world().clone(*holder->child(static_cast<std::size_t>(pick)), &gameObject());
  emo.setLocalPosition(glm::vec3(0.0f, 2.0f, 0.0f));
  // A pop on the way in: presentation only, the effect lives its 2 s either way.
  const glm::vec3 size = emo.localScale();
  // The full size is read first, as the tween's goal: a scale of 1 starts at 0.2 and grows back to
  // 1 in 0.3 s.
  emo.setLocalScale(size * 0.2f);
  engine::tweenScale(emo, size, 0.3f).setEase(engine::Ease::OutBack);
  world().destroy(emo, 2.0f);
}

void AICus::Register(engine::ComponentRegistry& r) {
  r.add<AICus>("AICus")
      .field("bags", &AICus::bags)
      .check([](const AICus& c, engine::LayoutCheck& out) {
        const engine::GameObject* variants = c.gameObject().child(0);
        const std::size_t count = variants ? variants->childCount() : 0;
        if (count == 0) {
          out.problem("", "child 0 must hold at least one model variant");
          return;
        }
        // insNum picks both the variant and the bag, so the two lists must run in step; SendBag
        // does nothing for a variant beyond the end of bags.
        if (c.bags.size() != count)
          out.problem("bags", "lists " + std::to_string(c.bags.size()) + " bags for " + std::to_string(count) +
                                  " model variants; each variant needs its bag, in variant order");
        for (std::size_t i = 0; i < count; ++i) {
          const engine::GameObject* v = variants->child(i);
          if (!v->getComponent<engine::Animator>())
            out.problem("", "model variant " + std::to_string(i) + " (\"" + v->name() + "\") has no Animator");
          // The index is tested again because a wrong bag count is reported above without ending
          // the check.
          if (i < c.bags.size() && c.bags[i] && !c.bags[i]->isDescendantOf(*v))
            out.problem("bags", "bag " + std::to_string(i) + " is not part of model variant " + std::to_string(i));
        }
      });
}

}  // namespace game
