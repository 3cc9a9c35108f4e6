/*
 * Creates passengers and moves their queues along. InsCus clones the template under the class's
 * container, appends it to cusLists and starts it with Init; CutCus removes the front entry and
 * calls GoOne on those behind. Container and list record the same queue separately: InsCus takes
 * the position index from the container, while CutCus changes only the list, so a departing
 * passenger must also leave the container for later indices to fit.
 */
#include "passengers/cus_manager.h"

#include "passengers/ai_cus.h"
#include "platform/engine.h"

namespace game {

namespace {

engine::GameObject* childAt(const engine::GameObject* o, int index) {
  // A negative index is refused before the cast, which would turn -1 into a huge number.
  return o && index >= 0 ? o->child(static_cast<std::size_t>(index)) : nullptr;
}

}  // namespace

engine::GameObject* CusManager::QueueContainer(int classNum) const {
  return childAt(childAt(&gameObject(), classNum), 0);
}

engine::GameObject* CusManager::QueuePosition(int classNum, int posNum) const {
  return childAt(childAt(childAt(&gameObject(), classNum), 1), posNum);
}

void CusManager::InsCus(int classNum, engine::GameObject& insTrans) {
  engine::GameObject* container = QueueContainer(classNum);
  // A negative class already yields no container, so only the upper bound needs a test of its own
  // before the list is indexed.
  if (!container || !cusPF || classNum >= static_cast<int>(cusLists.size())) {
    world().log().write("passengers: \"" + gameObject().path() + "\" has no queue for class " +
                        std::to_string(classNum) + "; no passenger made");
    return;
  }
  engine::GameObject& made = world().clone(*cusPF, container);
  auto* cus = made.getComponent<AICus>();
  if (!cus) {
    world().log().write("passengers: the passenger template has no AICus");
    // The clone already sits in the container, where it would push later passengers one position
    // back.
    world().destroy(made);
    return;
  }
  cusLists[static_cast<std::size_t>(classNum)].emplace_back(cus);
  // The position index is the number of passengers queued ahead of it.
  cus->Init(classNum, static_cast<int>(container->childCount()) - 1, this, insTrans);
}

void CusManager::CutCus(int classNum) {
  if (classNum < 0 || classNum >= static_cast<int>(cusLists.size())) return;
  auto& queue = cusLists[static_cast<std::size_t>(classNum)];
  if (queue.empty()) return;
  queue.erase(queue.begin());
  for (auto& cus : queue)
    if (cus) cus->GoOne();
}

void CusManager::Register(engine::ComponentRegistry& r) {
  r.add<CusManager>("CusManager")
      .field("cusPF", &CusManager::cusPF, engine::Required)
      .check([](const CusManager& m, engine::LayoutCheck& out) {
        const engine::GameObject& o = m.gameObject();
        if (o.childCount() == 0) out.problem("", "needs one child per class index (queue container, queue positions)");
        for (std::size_t k = 0; k < o.childCount(); ++k) {
          const engine::GameObject* cls = o.child(k);
          const std::string where = "child " + std::to_string(k) + " (\"" + cls->name() + "\", class " + std::to_string(k) + ")";
          if (cls->childCount() < 2) {
            out.problem("", where + " needs child 0, the queue container, and child 1, the queue positions");
            // The next test reads child 1, which this class may not have.
            continue;
          }
          if (cls->child(1)->childCount() < static_cast<std::size_t>(MinQueuePositions))
            out.problem("", where + " has " + std::to_string(cls->child(1)->childCount()) +
                                " queue positions; a busload needs at least " + std::to_string(MinQueuePositions));
        }
        if (m.cusPF && !m.cusPF->getComponent<AICus>())
          out.problem("cusPF", "the passenger template has no AICus");
      });
}

}  // namespace game
