#include "render/scene.h"

#include <gtest/gtest.h>

#include "render/renderer.h"

namespace {

engine::MeshRenderer& mesh(engine::World& world, const char* name, engine::GameObject* parent = nullptr) {
  return world.createObject(name, parent).addComponent<engine::MeshRenderer>();
}

}  // namespace

TEST(RenderScene, gathers_what_is_drawn_and_skips_what_is_not) {
  engine::World world;
  auto& floor = mesh(world, "Floor");
  floor.shape = engine::Shape::RoundedBox;
  floor.gameObject().setLocalScale({10, 0.1f, 10});
  mesh(world, "Hidden").visible = false;
  mesh(world, "Off").gameObject().setActive(false);
  mesh(world, "Squashed").gameObject().setLocalScale({1, 0, 1});
  mesh(world, "Clear").material.color.a = 0.0f;
  auto& hud = world.createObject("HUD");
  hud.addComponent<engine::Canvas>();
  mesh(world, "InCanvas", &hud);
  world.createObject("Label", &hud).addComponent<engine::Text>();
  auto& sign = world.createObject("Sign");
  sign.addComponent<engine::Text>().text = "3/8";
  auto& sun = world.createObject("Sun");
  sun.setLocalEulerAngles({90, 0, 0});
  sun.addComponent<engine::Light>();

  render::Poser poser;
  render::SceneView view;
  render::gatherScene(world, poser, 0.0f, view);
  ASSERT_EQ(view.meshes.size(), 1u);
  EXPECT_EQ(view.meshes[0].renderer, &floor);
  EXPECT_GT(view.meshes[0].shape.x, 0.0f);  // rounded: a rounding per axis
  ASSERT_EQ(view.labels.size(), 1u);
  EXPECT_EQ(view.labels[0].object, &sign);
  EXPECT_EQ(view.camera, nullptr);
  ASSERT_NE(view.light, nullptr);
  EXPECT_NEAR(view.lightDirection.y, -1.0f, 1e-5f);  // +z turned 90 degrees down
}

TEST(RenderView, camera_right_is_screen_right_and_its_forward_goes_into_the_screen) {
  engine::World world;
  auto& cam = world.createObject("Camera");
  cam.setLocalPosition({1, 10, -7});
  cam.lookAt({0, 0, 0});
  const render::ViewSetup v = render::viewFor(cam.worldMatrix(), 40.0f, 0.3f, 200.0f, false, 5.0f, 9.0f / 16.0f);
  const auto ndc = [&](glm::vec3 p) {
    const glm::vec4 c = v.projection * v.view * glm::vec4(p, 1.0f);
    return glm::vec3(c) / c.w;
  };
  EXPECT_NEAR(ndc({0, 0, 0}).x, 0.0f, 1e-4f);
  EXPECT_NEAR(ndc({0, 0, 0}).y, 0.0f, 1e-4f);
  EXPECT_GT(ndc(cam.right()).x, 0.0f);          // the camera's +x on the right
  EXPECT_GT(ndc({0, 0, 3}).y, 0.0f);            // farther along +z is higher on screen
  EXPECT_LT(ndc({0, 0, 0}).z, ndc({0, 0, 10}).z);  // and deeper
  // The aspect widens the view, never the height.
  const render::ViewSetup wide = render::viewFor(cam.worldMatrix(), 40.0f, 0.3f, 200.0f, false, 5.0f, 2.0f);
  EXPECT_FLOAT_EQ(wide.projection[1][1], v.projection[1][1]);
  EXPECT_LT(wide.projection[0][0], v.projection[0][0]);
}

TEST(RenderView, the_shadow_and_contact_maps_cover_the_ground_the_camera_sees) {
  engine::World world;
  auto& cam = world.createObject("Camera");
  cam.setLocalPosition({1, 10, -7});
  cam.setLocalEulerAngles({53.3f, -8.1f, 0});
  const render::ViewSetup v = render::viewFor(cam.worldMatrix(), 40.0f, 0.3f, 200.0f, false, 5.0f, 9.0f / 16.0f);
  const glm::mat4 sun = render::fitShadow(v, glm::normalize(glm::vec3(0.5f, -0.8f, 0.3f)), 4.0f, 60.0f);
  const render::ContactView contact = render::fitContact(v, 60.0f);
  // Points on the floor at the screen's corners and centre, and the top of a tall object.
  const glm::mat4 inverse = glm::inverse(v.projection * v.view);
  for (glm::vec2 s : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1), glm::vec2(0, 0)}) {
    const glm::vec4 a = inverse * glm::vec4(s, -1, 1), b = inverse * glm::vec4(s, 1, 1);
    const glm::vec3 o = glm::vec3(a) / a.w, d = glm::normalize(glm::vec3(b) / b.w - o);
    const glm::vec3 ground = o + d * (-o.y / d.y);
    for (glm::vec3 p : {ground, ground + glm::vec3(0, 3, 0)}) {
      const glm::vec4 c = sun * glm::vec4(p, 1.0f);
      EXPECT_LE(std::abs(c.x), 1.0f);
      EXPECT_LE(std::abs(c.y), 1.0f);
      EXPECT_LE(std::abs(c.z), 1.0f);
      const glm::vec4 k = contact.viewProj * glm::vec4(p, 1.0f);
      EXPECT_LE(std::abs(k.x), 1.0f);
      EXPECT_LE(std::abs(k.y), 1.0f);
      // Depth runs up from the bottom of the contact map.
      EXPECT_NEAR((k.z * 0.5f + 0.5f) * contact.depth + contact.bottom, p.y, 1e-3f);
    }
  }
  // A camera that moves a little keeps both maps where they were (so they can be kept); one
  // that moves on gets them moved along.
  const auto moved = [&](glm::vec3 by) {
    glm::mat4 world = cam.worldMatrix();
    world[3] += glm::vec4(by, 0.0f);
    return render::viewFor(world, 40.0f, 0.3f, 200.0f, false, 5.0f, 9.0f / 16.0f);
  };
  const glm::vec3 sunDir = glm::normalize(glm::vec3(0.5f, -0.8f, 0.3f));
  // Over a metre in small steps the maps move at most once.
  int changes = 0;
  glm::mat4 lastSun = sun, lastContact = contact.viewProj;
  for (float x = 0.05f; x < 1.0f; x += 0.05f) {
    const render::ViewSetup near = moved({x, 0.0f, 0.3f * x});
    const glm::mat4 s = render::fitShadow(near, sunDir, 4.0f, 60.0f), c = render::fitContact(near, 60.0f).viewProj;
    changes += (s != lastSun) + (c != lastContact);
    lastSun = s;
    lastContact = c;
  }
  EXPECT_LE(changes, 2);
  const render::ViewSetup far = moved({6.0f, 0.0f, 0.0f});
  EXPECT_NE(render::fitShadow(far, sunDir, 4.0f, 60.0f), sun);
  EXPECT_NE(render::fitContact(far, 60.0f).viewProj, contact.viewProj);
  // Tight enough for crisp shadows of a character: many texels per unit.
  const glm::vec4 x0 = sun * glm::vec4(0, 0, 0, 1), x1 = sun * glm::vec4(1, 0, 0, 1);
  EXPECT_GT(glm::length(glm::vec2(x1 - x0)) * 0.5f * 2048.0f, 60.0f);
}
