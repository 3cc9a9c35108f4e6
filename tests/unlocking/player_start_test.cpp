// Where the player starts: in view of the first pad on a fresh install, beside the newest wing
// with a paid zone after that.
#include "unlocking/player_start.h"

#include <gtest/gtest.h>

#include "player/player_move.h"
#include "support/game_fixture.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class PlayerStartFixture : public testing_support::GameFixture {
 protected:
  // Looked up anew on each call, so after another start() it gives the level loaded then; don't
  // keep the reference across a start.
  engine::GameObject& level() { return *M_Main::main->level->Instance(); }
  glm::vec3 at() { return PlayerMove::playerMove->gameObject().position(); }
  // Tests a single point, not an object's whole extent. Screen edges count as inside, and a point
  // the camera gives no screen position for counts as out of view.
  bool inView(glm::vec3 p) {
    const glm::vec2 screen = world->screenSize();
    const auto s = PlayerMove::playerMove->mainCamera->worldToScreen(p, screen);
    return s && s->x >= 0.0f && s->y >= 0.0f && s->x <= screen.x && s->y <= screen.y;
  }
};

TEST_F(PlayerStartFixture, a_fresh_install_starts_where_the_level_puts_the_player_with_the_first_pad_and_its_price_in_view) {
  start();
  steps(2);
  EXPECT_EQ(at(), glm::vec3(0.0f));
  engine::GameObject* pad = level().find("Airport/Wing0/Zones/Fuel/Pad");
  ASSERT_TRUE(pad && pad->activeInHierarchy());
  EXPECT_TRUE(inView(pad->position()));
  EXPECT_TRUE(inView(pad->find("Label")->position()));
}

TEST_F(PlayerStartFixture, a_returning_player_starts_beside_the_newest_wing_with_a_paid_zone) {
  struct Case {
    std::vector<const char*> paidKeys;
    const char* spot;  // null: the level's own start
  };
  // The number in a key is not the wing's number: paying ori1 still expects Wing0, while ori2
  // expects Wing1 and plane2 Wing2.
  const Case cases[] = {
      {{}, nullptr},
      {{"ori0"}, "Airport/Wing0/Start"},
      {{"ori0", "cus0", "plane0", "ori1", "addPlane4"}, "Airport/Wing0/Start"},
      {{"ori0", "ori2"}, "Airport/Wing1/Start"},
      {{"ori0", "ori2", "plane2"}, "Airport/Wing2/Start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spot ? c.spot : "none");
    // Each case gets its own data folder, case0 to case4, so paid zones don't carry over. The
    // index comes from the element's address, so c must stay a reference.
    data = scratch.path() / ("case" + std::to_string(&c - cases));
    start();
    // Marking needs a loaded level, hence the start before it; the start after it opens the same
    // folder with those zones paid. An empty key list matches no zone.
    test_support::markZonesPaid(*world, level(), [&](const NewTrigger& z) {
      for (const char* k : c.paidKeys)
        if (z.SaveKey() == k) return true;
      return false;
    });
    start();
    steps(2);
    const glm::vec3 expected = c.spot ? level().find(c.spot)->position() : glm::vec3(0.0f);
    EXPECT_LT(glm::distance(at(), expected), 1e-4f);
  }
}

TEST_F(PlayerStartFixture, the_wing_start_shows_the_working_loop) {
  startBuilt();
  steps(2);
  const glm::vec3 wing = level().find("Airport/Wing2")->position();
  EXPECT_LT(glm::distance(at(), level().find("Airport/Wing2/Start")->position()), 1e-4f);
  for (const char* part : {"Checkin/Counter", "Fuel/Site/GetGroup/Get", "Fuel/Site/PutGroup/Put", "Planes/Departure",
                           "Planes/Stands/Plane0"}) {
    const engine::GameObject* o = level().find(std::string("Airport/Wing2/") + part);
    // Stops here on a missing part, as the next line dereferences it.
    ASSERT_NE(o, nullptr) << part;
    // On failure the message gives the part's offset from the wing, which shows how far the view
    // falls short.
    EXPECT_TRUE(inView(o->position())) << part << " at " << (o->position() - wing).x << ", " << (o->position() - wing).z;
  }
}

}  // namespace
