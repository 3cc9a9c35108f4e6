// A plane's display in the shipped level, drawn as the renderer draws it: the passenger label
// and its icon must land over the see-through backdrop, whatever shape the plane is in. A plane
// squashed as it is sent off (full, "10/10") used to push them a hair behind the backdrop,
// which then drew over them and turned the white dark grey.
#include <gtest/gtest.h>

#include "flights/airport.h"
#include "render/scene.h"
#include "render/ui_draw.h"
#include "support/game_fixture.h"
#include "support/shipped_font.h"

namespace {

class PlaneLabel : public testing_support::GameFixture {
 protected:
  // Where in the drawn list the first quad of `object`'s label lies (quads are in draw order).
  static std::size_t firstQuadOf(const render::UiDrawList& list, const std::vector<render::WorldLabel>& labels,
                                 const engine::GameObject& object, const render::Font& font,
                                 const render::SceneView& view) {
    // Draw the labels without `object`, then with it: the first quad that differs is its own.
    std::vector<render::WorldLabel> without;
    for (const auto& l : labels)
      if (l.object != &object) without.push_back(l);
    render::UiDrawList other;
    const glm::mat4 cam = view.cameraWorld;
    const glm::vec3 right = glm::normalize(glm::vec3(cam[0])), forward = glm::normalize(glm::vec3(cam[2]));
    render::buildLabelList(without, font, glm::vec3(cam[3]), right, glm::cross(forward, right), other);
    std::size_t q = 0;
    while (q * 4 < other.vertices.size() && other.vertices[q * 4].position == list.vertices[q * 4].position) ++q;
    return q;
  }
};

TEST_F(PlaneLabel, a_full_plane_squashed_as_it_leaves_keeps_its_label_and_icon_over_the_backdrop) {
  startBuilt();
  steps(2);
  engine::GameObject* plane = world->find("Level1/Airport/Wing0/Planes")->child(0)->child(0);
  ASSERT_NE(plane, nullptr);
  auto* airport = plane->getComponent<game::Airport>();
  ASSERT_NE(airport, nullptr);
  airport->RefreshCusUIImmediately(10);
  const engine::GameObject& ui = *plane->child(1);
  const engine::GameObject& backdrop = *ui.child(0);
  const engine::GameObject& label = *ui.child(2)->child(0);
  const engine::GameObject& head = *ui.child(2)->child(1);
  ASSERT_EQ(label.getComponent<engine::Text>()->text, "10/10");

  const render::Font& font = *testing_support::shippedFont().font;
  for (const glm::vec3 squash : {glm::vec3(1.0f), glm::vec3(1.0f, 1.0f, 0.7f), glm::vec3(1.0f, 0.8f, 1.2f)}) {
    SCOPED_TRACE("plane scale " + std::to_string(squash.y) + ", " + std::to_string(squash.z));
    plane->setLocalScale(squash);
    steps(1);  // the display turns to the camera again
    render::Poser poser;
    render::SceneView view;
    render::gatherScene(*world, poser, 0.0f, view);
    const glm::mat4 cam = view.cameraWorld;
    const glm::vec3 right = glm::normalize(glm::vec3(cam[0])), forward = glm::normalize(glm::vec3(cam[2]));
    render::UiDrawList list;
    render::buildLabelList(view.labels, font, glm::vec3(cam[3]), right, glm::cross(forward, right), list);
    const std::size_t panel = firstQuadOf(list, view.labels, backdrop, font, view);
    EXPECT_LT(panel, firstQuadOf(list, view.labels, label, font, view)) << "the label is drawn over the backdrop";
    EXPECT_LT(panel, firstQuadOf(list, view.labels, head, font, view)) << "so is its passenger icon";
  }
}

}  // namespace
