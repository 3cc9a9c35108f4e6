// --overview: the level's OverviewCamera becomes the camera the renderer draws through, and from
// it the whole airport is on screen: the floor's corners, every wing's runway end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "render/models.h"
#include "render/pose.h"
#include "render/scene.h"
#include "support/scratch_folder.h"

namespace {

// The placed model's bounds at full detail: its eight corners in the world.
std::vector<glm::vec3> modelCorners(const engine::GameObject& object, const render::ModelDef& def) {
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& v : render::buildModel(def, 0).vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  std::vector<glm::vec3> corners;
  for (int c = 0; c < 8; ++c) {
    const glm::vec3 local{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
    corners.emplace_back(object.worldMatrix() * glm::vec4(local, 1.0f));
  }
  return corners;
}

}  // namespace

TEST(Overview, the_overview_camera_draws_and_sees_the_whole_airport) {
  test_support::ScratchFolder scratch;
  app::GameConfig config;
  config.dataDir = scratch.path();
  std::string error;
  auto world = app::startGame(config, error);
  ASSERT_TRUE(world) << error;
  world->step();
  ASSERT_TRUE(app::showOverview(*world));
  world->step();

  render::Poser poser;
  render::SceneView view;
  render::gatherScene(*world, poser, 0.0f, view);
  engine::GameObject* overview = world->find("Level1/OverviewCamera");
  ASSERT_NE(overview, nullptr);
  ASSERT_NE(view.camera, nullptr);
  EXPECT_EQ(view.camera, overview->getComponent<engine::Camera>()) << "drawn through " << view.camera->gameObject().name();

  std::vector<std::string> problems;
  const auto models = render::loadModels(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources", problems);
  const auto& level = *overview->parent();
  std::vector<std::pair<std::string, glm::vec3>> points;
  // The floor's top face: every walkable metre of the airport.
  const engine::GameObject& floor = *level.find("Floor");
  for (const float x : {-0.5f, 0.5f}) {
    for (const float z : {-0.5f, 0.5f}) points.emplace_back("Floor", glm::vec3(floor.worldMatrix() * glm::vec4(x, 0.5f, z, 1.0f)));
  }
  for (const char* wing : {"Airport/Wing0", "Airport/Wing1", "Airport/Wing2"}) {
    for (const char* part : {"Set/Hall", "Set/Runway"}) {
      const engine::GameObject* object = level.find(std::string(wing) + "/" + part);
      ASSERT_NE(object, nullptr) << wing << "/" << part;
      const auto def = models.find(object->getComponent<engine::MeshRenderer>()->model);
      ASSERT_NE(def, models.end()) << wing << "/" << part;
      for (const glm::vec3& c : modelCorners(*object, def->second)) points.emplace_back(std::string(wing) + "/" + part, c);
    }
  }
  // As the README's picture is taken (960x540), and on a phone held sideways.
  for (const glm::vec2 screen : {glm::vec2(960, 540), glm::vec2(1920, 1080)}) {
    for (const auto& [what, point] : points) {
      const auto p = view.camera->worldToScreen(point, screen);
      ASSERT_TRUE(p) << what << " is behind the camera";
      EXPECT_TRUE(p->x >= 0 && p->x <= screen.x && p->y >= 0 && p->y <= screen.y)
          << what << " (" << point.x << ", " << point.y << ", " << point.z << ") is at (" << p->x << ", " << p->y
          << ") on a " << screen.x << "x" << screen.y << " screen";
    }
  }
  world.reset();
  app::resetGameStatics();
}

// The flag works headless too: the dump shows the overview camera switched on.
TEST(Overview, a_headless_run_with_the_flag_plays_with_the_overview_on) {
  test_support::ScratchFolder scratch;
  const auto dump = scratch.path() / "dump.json";
  const std::string cmd = std::string(AIRPORT_EXE) + " --headless --overview --frames 30 --data-dir " +
                          (scratch.path() / "data").string() + " --dump " + dump.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str());
  bool found = false;
  for (const auto& o : json["scene"]) {
    if (o.value("path", "") != "Level1/OverviewCamera") continue;
    found = true;
    EXPECT_TRUE(o.value("active", false)) << o.dump();
  }
  EXPECT_TRUE(found);
}
