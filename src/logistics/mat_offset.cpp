/*
 * Scrolls a texture from a clock that stops while the `oil` object holds the conveyor's MaxCount
 * children or more. The material is looked up once, on the first frame, and the conveyor anew on
 * each frame.
 */
#include "logistics/mat_offset.h"

#include "logistics/conveyor.h"
#include "logistics/fuel_site.h"
#include "platform/world.h"

namespace game {

namespace {

const engine::GameObject* Up(const engine::GameObject& o, int n) {
  const engine::GameObject* p = &o;
  for (int i = 0; i < n && p; ++i) p = p->parent();
  return p;
}

}  // namespace

const Conveyor* MatOffset::FindConveyor() const {
  // Two parents up is the site and the third is its parent; the zeros then lead down through site,
  // belt group and belt.
  const engine::GameObject* belt = fuel_site::Descend(Up(gameObject(), 3), {0, 0, 0});
  return belt ? belt->getComponent<Conveyor>() : nullptr;
}

void MatOffset::onFirstFrame() {
  if (auto* mr = gameObject().getComponent<engine::MeshRenderer>()) mat = &mr->material;
}

void MatOffset::onFrame() {
  const Conveyor* conveyor = FindConveyor();
  const int limit = conveyor ? conveyor->MaxCount() : 0;
  // With no conveyor the limit is 0, so the texture stands still if `oil` is set; without `oil` it
  // keeps running. Holding the clock keeps the offset, so scrolling resumes without a jump.
  if (!oil || static_cast<int>(oil->childCount()) < limit) time += world().deltaTime();
  if (mat) mat->textureOffset = glm::vec2(0.0f, time * 0.9f);
}

void MatOffset::Register(engine::ComponentRegistry& r) {
  r.add<MatOffset>("MatOffset")
      .field("oil", &MatOffset::oil)
      .check([](const MatOffset& m, engine::LayoutCheck& out) {
        if (!m.gameObject().getComponent<engine::MeshRenderer>()) out.problem("", "the belt scroller needs a MeshRenderer on its object");
        if (!m.FindConveyor())
          out.problem("", "no Conveyor three parents up and then child 0, 0, 0 (the scroller sits two levels below a "
                          "fuel site that is child 0 of its parent)");
      });
}

}  // namespace game
