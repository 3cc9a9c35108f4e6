// The HUD's edge pointer in the shipped game: it shows the way to a payable pad that is off
// screen, and steps aside for a pad in view, the guide pointer and camera pans.
#include "guidance/edge_pointer.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "player/player_move.h"
#include "player/target.h"
#include "support/game_fixture.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class EdgePointerFixture : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    start();
    steps(2);
    edge = world->root(1)->find("Canvas/EdgePointer")->getComponent<EdgePointer>();
    ASSERT_NE(edge, nullptr);
    pad = M_Main::main->level->Instance()->find("Airport/Wing0/Zones/Fuel");
    // The first steps are done: the guide pointer has nothing left to show.
    player().target->tars.clear();
    steps(1);
  }
  PlayerMove& player() { return *PlayerMove::playerMove; }
  void standAt(glm::vec3 p) {
    player().gameObject().setPosition(p);
    steps(1);
  }
  bool shown() const { return edge->gameObject().child(0)->activeSelf() && edge->gameObject().child(1)->activeSelf(); }
  std::string price() const { return edge->gameObject().child(1)->child(0)->getComponent<engine::Text>()->text; }
  // Where the arrow is on screen, from the screen's centre (x right, y up, canvas units).
  glm::vec2 arrowAt() const { return glm::vec2(edge->gameObject().localPosition()); }

  EdgePointer* edge = nullptr;
  engine::GameObject* pad = nullptr;
};

TEST_F(EdgePointerFixture, points_at_the_pad_off_screen_with_its_price_and_goes_when_the_pad_is_in_view) {
  EXPECT_FALSE(shown()) << "the first pad is in view at the start";
  const glm::vec3 at = pad->position();
  struct Case {
    glm::vec3 offset;  // the player, from the pad
    bool right, up;    // where on screen the arrow should be
  };
  const Case cases[] = {{{-14, 0, 0}, true, false}, {{14, 0, 0}, false, false}, {{0, 0, -32}, false, true},
                        {{0, 0, 14}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset.x * 100 + c.offset.z);
    standAt(at + c.offset);
    ASSERT_TRUE(shown());
    EXPECT_EQ(edge->Pointed(), pad->getComponent<NewTrigger>());
    EXPECT_EQ(price(), "30");
    const glm::vec2 p = arrowAt();
    if (c.offset.x != 0.0f) {
      EXPECT_EQ(p.x > 0.0f, c.right);
    }
    if (c.offset.z != 0.0f) {
      EXPECT_EQ(p.y > 0.0f, c.up);
    }
    // On the screen's edge, whole.
    const glm::vec2 half = glm::vec2(world->screenSize()) * 0.5f /
                           world->ui().scaleFactor(*world->root(1)->find("Canvas")->getComponent<engine::Canvas>());
    EXPECT_LE(std::abs(p.x), half.x);
    EXPECT_LE(std::abs(p.y), half.y);
    EXPECT_GT(std::max(std::abs(p.x) / half.x, std::abs(p.y) / half.y), 0.7f);
  }
  standAt(at + glm::vec3(0, 0, -3));
  EXPECT_FALSE(shown());
  EXPECT_EQ(edge->Pointed(), nullptr);
}

TEST_F(EdgePointerFixture, the_guide_pointer_and_a_camera_pan_show_the_way_instead) {
  standAt(pad->position() + glm::vec3(-14, 0, 0));
  ASSERT_TRUE(shown());
  Target& guide = *player().target;
  engine::GameObject& place = world->createObject("Place");
  guide.ChangeTarget(&place, true);
  steps(1);
  EXPECT_FALSE(shown());
  guide.ChangeTarget(&place, false);
  steps(2);
  EXPECT_TRUE(shown());
  player().cTarTrans.emplace_back(place);
  steps(3);
  EXPECT_FALSE(shown()) << "a pan is under way";
}

}  // namespace
