// The game camera in the shipped level: it looks ahead of the player (the player's chest in the
// lower part of a phone screen, the work ahead above it), and each pad's site is in view from
// the pad, where the player stands when it pops in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "guidance/edge_pointer.h"
#include "player/player_move.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "support/game_fixture.h"
#include "support/saved_states.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class GameCamera : public testing_support::GameFixture {
 protected:
  engine::GameObject& level() { return *M_Main::main->level->Instance(); }
  const engine::Camera& camera() { return *PlayerMove::playerMove->mainCamera; }
  void standAt(glm::vec3 p) {
    PlayerMove::playerMove->gameObject().setPosition(p);
    steps(2);
  }
};

TEST_F(GameCamera, the_players_chest_stands_in_the_lower_part_of_a_phone_screen) {
  start();
  steps(2);
  for (const glm::vec2 screen : {glm::vec2(540, 960), glm::vec2(720, 1280)}) {
    SCOPED_TRACE(screen.x);
    const glm::vec3 me = PlayerMove::playerMove->gameObject().position();
    const auto chest = camera().worldToScreen(me + glm::vec3(0, 1.2f, 0), screen);
    ASSERT_TRUE(chest);
    EXPECT_GE(chest->y / screen.y, 0.60f);
    EXPECT_LE(chest->y / screen.y, 0.67f);
    EXPECT_NEAR(chest->x / screen.x, 0.5f, 0.03f);
    // The floor 4 m ahead is about the middle of the screen.
    const auto ahead = camera().worldToScreen(me + glm::vec3(0, 0, 4.0f), screen);
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(ahead->y / screen.y, 0.5f, 0.05f);
  }
}

// Central from a fresh install; Seaside (its wing the other way round, six stands in a row) and
// Snowpeak (its wing mirrored, six stands in an arc) from the start GO leaves each at.
TEST_F(GameCamera, each_pads_site_is_in_view_from_the_pad) {
  struct Case {
    const char* pad;
    const char* site;
    bool sixStands = false;  // only where the wing has a sixth stand
  };
  const Case cases[] = {
      {"Zones/Fuel", "Fuel/Site/GetGroup/Get"},     {"Zones/Fuel", "Fuel/Site/PutGroup/Put"},
      {"Zones/Checkin", "Checkin/Counter"},          {"Zones/Planes", "Planes/Stands/Plane0"},
      {"Zones/Departure", "Planes/Departure"},       {"Zones/Manager", "Shops/Manager"},
      {"Zones/HR", "Shops/HR"},                      {"Planes/PlaneZones/AddPlane1", "Planes/StandSlots/Slot1"},
      {"Planes/PlaneZones/AddPlane2", "Planes/StandSlots/Slot2"},
      {"Planes/PlaneZones/AddPlane3", "Planes/StandSlots/Slot3"},
      {"Planes/PlaneZones/AddPlane4", "Planes/StandSlots/Slot4"},
      {"Planes/PlaneZones/AddPlane5", "Planes/StandSlots/Slot5", true},
  };
  struct Start {
    const char* level;  // the saved state's level; empty: a fresh install
    const char* state;
  };
  for (const Start& start : {Start{"", ""}, Start{"Level2", "airport2"}, Start{"Level3", "airport3"}}) {
    SCOPED_TRACE(*start.level ? start.level : "Level1");
    const bool sixStands = *start.level != 0;
    if (sixStands) {
      world.reset();  // its store is not written over the saved state
      ASSERT_TRUE(test_support::startFromSavedState(start.level, start.state, data));
    }
    startBuilt(true);
    steps(2);
    const glm::vec2 screen = world->screenSize();
    for (int w = 0; w < 3; ++w)
      for (const auto& c : cases) {
        if (c.sixStands && !sixStands) continue;
        const std::string wing = "Airport/Wing" + std::to_string(w) + "/";
        SCOPED_TRACE(wing + c.pad);
        engine::GameObject* pad = level().find(wing + c.pad);
        engine::GameObject* site = level().find(wing + c.site);
        ASSERT_TRUE(pad && site);
        standAt(pad->position());
        EXPECT_TRUE(EdgePointer::InView(camera(), site->position(), screen)) << c.site;
      }
  }
}

// What must read on a phone (540x960): every plane's passenger count from the wing's centre and
// every text of the shop cards, at a font size of 16 px or more.
TEST_F(GameCamera, plane_counts_and_shop_cards_read_at_16_px_on_a_phone) {
  startBuilt(true);
  standAt(level().find("Airport/Wing0/Start")->position());
  const glm::vec2 screen(540, 960);
  const engine::GameObject& eye = camera().gameObject();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const engine::GameObject& label = *level().find("Airport/Wing0/Planes/Stands/Plane" + std::to_string(i) + "/UI/Cus/Label");
    const float depth = glm::dot(label.position() - eye.position(), eye.forward());
    const float size = label.getComponent<engine::Text>()->fontSize * label.lossyScale().y;
    const float px = size * screen.y / (2.0f * depth * std::tan(glm::radians(camera().fieldOfView * 0.5f)));
    EXPECT_GE(px, 16.0f);
  }
  engine::GameObject& panel = *world->find("HUD/Canvas/ShopPanel");
  const engine::Canvas& canvas = *engine::Ui::canvasOf(panel);
  world->setScreenSize(glm::ivec2(screen));
  const float scale = world->ui().scaleFactor(canvas);
  std::vector<const engine::GameObject*> todo{&panel};
  int texts = 0;
  while (!todo.empty()) {
    const engine::GameObject* o = todo.back();
    todo.pop_back();
    for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
    if (const auto* t = o->getComponent<engine::Text>()) {
      ++texts;
      EXPECT_GE(t->fontSize * o->lossyScale().y * scale, 16.0f) << o->path();
    }
  }
  EXPECT_GT(texts, 20);
}

}  // namespace
