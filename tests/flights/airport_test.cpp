/*
 * Checks how one plane counts its fuel and passengers and what its gauge, label and hints show,
 * from loading to send-off. Barrels go in through the wing's control and count at once, while a
 * check-in reaches the plane's count and label nine seconds later. The tests therefore step
 * simulated time to just before and just after each deadline. Full is six barrels and ten
 * passengers.
 */
#include "flights/airport.h"

#include <gtest/gtest.h>

#include "flights/wing_fixture.h"

using namespace game;
using testing_support::WingFixture;

namespace {

class PlaneStand : public WingFixture {
 protected:
  Airport& a() { return plane(0); }
  std::string label() { return a().Label()->text; }
  bool fuelHint() { return a().oil->IsPlaying(); }
  bool passengerHint() { return a().cus->IsPlaying(); }
};

}  // namespace

TEST_F(PlaneStand, a_full_tank_refuses_the_seventh_barrel_and_leaves_it_untouched) {
  fuel(5);
  EXPECT_NEAR(a().Gauge()->fillAmount, 5.0f / 6.0f, 1e-6f);
  EXPECT_EQ(a().Gauge()->color, glm::vec4(1, 0, 0, 1));
  fuel(1);
  EXPECT_EQ(a().oriNum, 6);
  EXPECT_FLOAT_EQ(a().Gauge()->fillAmount, 1.0f);
  EXPECT_EQ(a().Gauge()->color, glm::vec4(0, 1, 0, 1));

  engine::GameObject& holder = world->createObject("Station");
  holder.setPosition({-4, 0, 14});
  engine::GameObject& seventh = barrel();
  seventh.setParent(&holder, true);
  // Taken after the barrel joins its holder, so the later comparison is not affected by the
  // re-parenting.
  const glm::vec3 at = seventh.position();
  EXPECT_FALSE(control->AddOilForFirst(&seventh));
  // Longer than the three seconds an accepted barrel needs to fly in and vanish, so a late effect
  // on the refused one would show.
  seconds(3.5f);
  EXPECT_EQ(seventh.parent(), &holder);
  EXPECT_FALSE(seventh.destroyed());
  EXPECT_EQ(seventh.position(), at);
  EXPECT_EQ(a().oriNum, 6);
}

TEST_F(PlaneStand, an_accepted_barrel_flies_the_fuel_route_and_is_gone_after_three_seconds) {
  engine::GameObject& b = barrel({-4, 1, 14});
  // The Ref turns false once the object is destroyed, which the plain reference b cannot tell. It
  // is tested before b is read again.
  engine::Ref<engine::GameObject> ref(b);
  EXPECT_TRUE(control->AddOilForFirst(&b));
  EXPECT_EQ(b.parent(), nullptr);
  EXPECT_EQ(a().oriNum, 1);  // counted at once
  const glm::vec3 tank = control->addOilTrans.back()->position();
  seconds(3.0f);
  ASSERT_TRUE(ref);
  EXPECT_LT(glm::distance(b.position(), tank), 1e-3f);
  seconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(PlaneStand, a_hint_pulses_only_for_the_one_thing_missing) {
  // A hint needs exactly one thing missing: 10 passengers with 5 barrels pulses fuel, 9 with 6
  // pulses passengers. With both missing, as in 0 and 0, neither pulses.
  struct Case {
    int passengers, barrels;
    bool fuel, cus;
  } cases[] = {{10, 5, true, false}, {9, 6, false, true}, {10, 6, false, false}, {0, 0, false, false}};
  for (const auto& c : cases) {
    a().RefreshCusUI(c.passengers);
    // Waits out the nine-second delay of RefreshCusUI, so the passenger count is in place before
    // the hints are worked out.
    seconds(9.1f);
    a().oriNum = c.barrels;
    a().BreathUI();
    EXPECT_EQ(fuelHint(), c.fuel) << c.passengers << " " << c.barrels;
    EXPECT_EQ(passengerHint(), c.cus) << c.passengers << " " << c.barrels;
  }
}

TEST_F(PlaneStand, a_check_in_shows_aboard_nine_seconds_later_and_the_tenth_makes_it_ready) {
  fuel(6);
  EXPECT_EQ(label(), "0/10");
  EXPECT_TRUE(passengerHint());  // fuelled, no passengers yet
  board(1);
  seconds(8.95f);
  EXPECT_EQ(a().GetCusNumInPlane(), 0);
  EXPECT_EQ(label(), "0/10");
  seconds(0.05f);
  EXPECT_EQ(a().GetCusNumInPlane(), 1);
  EXPECT_EQ(label(), "1/10");
  // Nine more, a second apart from t = 9: each shows its own count nine seconds after it.
  for (int i = 2; i <= 10; ++i) {
    board(1);
    seconds(1.0f);
  }
  EXPECT_EQ(label(), "2/10");  // t = 18
  // Now t = 25. Passenger i checked in at t = 7 + i, so the ninth, from t = 16, has just shown,
  // and the tenth, from t = 17, is due at t = 26.
  seconds(7.0f);
  EXPECT_EQ(label(), "9/10");
  EXPECT_FALSE(a().CanFly(10));
  EXPECT_TRUE(passengerHint());
  seconds(1.0f);
  EXPECT_EQ(label(), "10/10");
  EXPECT_TRUE(a().CanFly(10));
  EXPECT_FALSE(passengerHint());
  EXPECT_FALSE(fuelHint());
}

TEST_F(PlaneStand, fuel_and_seats_empty_five_seconds_after_the_send_off_and_the_label_only_on_return) {
  ready();
  send();
  seconds(4.9f);
  EXPECT_EQ(a().oriNum, 6);
  EXPECT_EQ(a().GetCusNumInPlane(), 10);
  seconds(0.2f);
  EXPECT_EQ(a().oriNum, 0);
  EXPECT_EQ(a().GetCusNumInPlane(), 0);
  EXPECT_FLOAT_EQ(a().Gauge()->fillAmount, 0.0f);
  EXPECT_EQ(a().Gauge()->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(label(), "10/10");  // still shown until the plane is back
  EXPECT_FALSE(fuelHint());
  EXPECT_FALSE(passengerHint());

  a().RefreshCusUIImmediately(0);
  EXPECT_EQ(label(), "0/10");
  // Only the label follows this call; the plane's own passenger count stays at 0.
  a().RefreshCusUIImmediately(7);
  EXPECT_EQ(label(), "7/10");
  EXPECT_EQ(a().GetCusNumInPlane(), 0);
}
