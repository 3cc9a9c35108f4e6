// The camera's own projection (what game code asks: is this point on screen?) against the one
// the renderer draws with.
#include <gtest/gtest.h>

#include "platform/visual.h"
#include "platform/world.h"
#include "render/renderer.h"

namespace {

TEST(CameraView, world_points_land_where_the_renderer_draws_them) {
  engine::World world;
  auto& player = world.createObject("Player");
  player.setPosition({3.0f, 0.0f, 8.0f});
  auto& o = world.createObject("Camera", &player);
  o.setLocalPosition({1.0f, 10.0f, -7.0f});
  o.setLocalEulerAngles({53.3f, -8.1f, 0.0f});
  auto& cam = o.addComponent<engine::Camera>();
  cam.fieldOfView = 63.0f;
  const glm::vec2 screen(540.0f, 960.0f);
  const render::ViewSetup view = render::viewFor(o.worldMatrix(), cam.fieldOfView, cam.nearPlane, cam.farPlane, false,
                                                 cam.orthographicSize, screen.x / screen.y);
  for (const glm::vec3 p : {glm::vec3(3, 0, 8), glm::vec3(-1, 0, 2), glm::vec3(8, 2, 20), glm::vec3(-20, 0, 30)}) {
    SCOPED_TRACE(p.x);
    const glm::vec4 clip = view.projection * view.view * glm::vec4(p, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const auto at = cam.worldToScreen(p, screen);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->x, (ndc.x + 1.0f) * 0.5f * screen.x, 0.01f);
    EXPECT_NEAR(at->y, (1.0f - ndc.y) * 0.5f * screen.y, 0.01f);
  }
  // The player stands a little below the middle; a point behind the camera is nowhere.
  const auto feet = cam.worldToScreen({3, 0, 8}, screen);
  EXPECT_NEAR(feet->x, 270.0f, 2.0f);
  EXPECT_GT(feet->y, 480.0f);
  EXPECT_FALSE(cam.worldToScreen({3, 10, -20}, screen).has_value());
  // 8.5 m of floor across at the feet.
  const float left = cam.worldToScreen({3 - 4.25f, 0, 8}, screen)->x;
  const float right = cam.worldToScreen({3 + 4.25f, 0, 8}, screen)->x;
  EXPECT_NEAR(right - left, screen.x, 20.0f);
}

}  // namespace
