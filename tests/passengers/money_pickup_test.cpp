// Money pickup: the rhythm in physics steps, the coins per class, the counter's saved count, and
// who counts. One physics step per frame (50 fps) so that steps can be counted frame by frame.
#include <gtest/gtest.h>

#include "audio/sound_names.h"
#include "core/m_coin.h"
#include "passenger_level.h"

namespace {

using testing_support::PassengerLevel;

class MoneyPickup : public PassengerLevel {
 protected:
  MoneyPickup() { fps = 50.0f; }

  // Lays n pieces on the counter's pile and waits until they lie still.
  void lay(int n) {
    for (int i = 0; i < n; ++i) counter->InsMoney(counter->gameObject());
    steps(75 + 26);
    ASSERT_EQ(pile().childCount(), static_cast<std::size_t>(n));
  }
  glm::vec3 pileZone() const { return pile().position(); }

  // Physics steps between successive pickups while the player stands in `zone`, and what the
  // saved count read after each.
  std::vector<int> rhythm(engine::GameObject& zone, int pieces, std::vector<int>* saved = nullptr) {
    std::vector<int> gaps;
    putPlayer(zone.position());
    int since = 0;
    for (int f = 0; f < 300 && static_cast<int>(gaps.size()) < pieces; ++f) {
      const std::size_t before = zone.childCount();
      world->step();
      ++since;
      if (zone.childCount() < before) {
        gaps.push_back(since);
        since = 0;
        if (saved) saved->push_back(savedMoney());
      }
    }
    return gaps;
  }
};

TEST_F(MoneyPickup, three_pieces_come_after_six_five_and_five_steps_and_the_count_follows) {
  lay(3);
  const int coins = game::M_Coin::Coin();
  std::vector<int> saved;
  // The first step in the zone is its enter, which counts nothing; the stays count.
  EXPECT_EQ(rhythm(pile(), 3, &saved), (std::vector<int>{7, 5, 5}));
  // A piece in flight is still saved on the pile: a flush now keeps its coins.
  EXPECT_EQ(saved, (std::vector<int>{3, 3, 3}));
  // Each piece pays as it arrives, 0.5 s (25 steps) after it left the pile, and leaves the
  // pile's saved count in the same frame.
  EXPECT_EQ(game::M_Coin::Coin(), coins);
  steps(15);
  EXPECT_EQ(game::M_Coin::Coin(), coins + 30);
  EXPECT_EQ(savedMoney(), 2);
  steps(5);
  EXPECT_EQ(game::M_Coin::Coin(), coins + 60);
  EXPECT_EQ(savedMoney(), 1);
  steps(5);
  EXPECT_EQ(game::M_Coin::Coin(), coins + 90);
  EXPECT_EQ(savedMoney(), 0);
}

TEST_F(MoneyPickup, the_pause_shortens_with_every_piece_and_stays_short_on_later_visits) {
  lay(12);
  EXPECT_EQ(rhythm(pile(), 12), (std::vector<int>{7, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1}));
  putPlayer(away());
  steps(5);
  lay(2);
  EXPECT_EQ(rhythm(pile(), 2), (std::vector<int>{2, 1})) << "enter, then one counted step each";
}

TEST_F(MoneyPickup, a_piece_flies_onto_the_player_shrinks_and_pays_for_its_class) {
  for (int cls : {0, 2}) {
    SCOPED_TRACE("class " + std::to_string(cls));
    // A pile with no counter under it, as a flight control's is.
    engine::GameObject& zone = world->createObject("Pile" + std::to_string(cls));
    zone.setPosition({-4, 0, 4});
    zone.setActive(false);
    zone.addComponent<game::OnlyMoneyGet>().classNum = cls;
    auto& box = zone.addComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = glm::vec3(1.5f);
    zone.setActive(true);
    world->clone(*game::M_Main::main->prefeb->coinPF, &zone);
    const int coins = game::M_Coin::Coin();
    ASSERT_EQ(rhythm(zone, 1).size(), 1u);
    engine::GameObject& piece = *player->child(player->childCount() - 1);
    const glm::vec3 size = game::M_Main::main->prefeb->coinPF->localScale();
    steps(25);
    EXPECT_EQ(game::M_Coin::Coin(), coins + 30 * (cls + 1));
    EXPECT_NEAR(glm::length(piece.localPosition() - glm::vec3(0, 1, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(piece.localScale().x, size.x * 0.3f, 1e-4f);
    EXPECT_FALSE(piece.activeSelf());
    engine::Ref<engine::GameObject> ref(piece);
    steps(26);  // fifty 0.02 s frames fall a hair short of 1 s in single precision
    EXPECT_FALSE(ref) << "gone 1 s after the pickup";
    putPlayer(away());
    steps(2);
  }
}

TEST_F(MoneyPickup, workers_passengers_and_an_empty_pile_count_nothing) {
  for (const char* name : {"Worker", "Passenger"}) {
    engine::GameObject& other = world->createObject(name);
    other.setTag(name);
    other.setActive(false);
    other.addComponent<engine::Body>();
    other.addComponent<engine::CapsuleCollider>();
    other.setPosition(pileZone());
    other.setActive(true);
  }
  lay(1);
  auto* zone = pile().getComponent<game::OnlyMoneyGet>();
  steps(40);
  EXPECT_EQ(zone->moneyInterval, 0);
  EXPECT_EQ(pile().childCount(), 1u);
  ASSERT_EQ(rhythm(pile(), 1), (std::vector<int>{7}));
  steps(20);
  EXPECT_EQ(zone->moneyInterval, 0) << "the player on an empty pile";
  EXPECT_FLOAT_EQ(zone->moneyNeedInterval, 4.5f);
}

TEST_F(MoneyPickup, coins_in_flight_are_paid_when_the_game_is_suspended_and_only_once) {
  lay(1);
  const int coins = game::M_Coin::Coin();
  ASSERT_EQ(rhythm(pile(), 1).size(), 1u);
  world->suspend();
  EXPECT_EQ(game::M_Coin::Coin(), coins + 30);
  EXPECT_FALSE(world->prefs().dirty());
  steps(50);
  EXPECT_EQ(game::M_Coin::Coin(), coins + 30);
}

TEST_F(MoneyPickup, a_piece_still_landing_is_stopped_before_it_flies_to_the_player) {
  putPlayer(pileZone());
  steps(3);
  counter->InsMoney(counter->gameObject());
  steps(75);  // the piece is made and starts its 0.5 s landing
  ASSERT_EQ(pile().childCount(), 1u);
  engine::Ref<engine::GameObject> piece(*pile().child(0));
  const std::size_t before = world->tweens().activeCount();
  for (int f = 0; f < 10 && piece->parent() == &pile(); ++f) world->step();
  ASSERT_EQ(piece->parent(), player) << "taken while still landing";
  // Its landing ended; the pickup's path and shrink began.
  EXPECT_EQ(world->tweens().activeCount(), before + 1);
}

}  // namespace

TEST_F(MoneyPickup, a_pick_up_chimes_once_and_its_later_pieces_tick_each_in_its_frame) {
  lay(3);
  auto heard = [&](std::string_view name) {
    std::vector<double> at;
    for (const auto& r : world->audio().recording()->records())
      if (r.name == name) at.push_back(r.time);
    return at;
  };
  const std::size_t chimesBefore = heard(audio::sound::kCoinCollect).size();
  putPlayer(pile().position());
  std::vector<double> pickedAt;
  for (int f = 0; f < 300 && pickedAt.size() < 3; ++f) {
    const std::size_t n = pile().childCount();
    world->step();
    if (pile().childCount() < n) pickedAt.push_back(world->time());
  }
  ASSERT_EQ(pickedAt.size(), 3u);
  // The pieces come well inside the burst's window: one chime, then a tick a piece.
  const auto chimes = heard(audio::sound::kCoinCollect), ticks = heard(audio::sound::kCoinCollectTick);
  ASSERT_EQ(chimes.size() - chimesBefore, 1u);
  EXPECT_NEAR(chimes.back(), pickedAt[0], 1e-9);
  ASSERT_GE(ticks.size(), 2u);
  for (std::size_t k = 1; k < 3; ++k) EXPECT_NEAR(ticks[ticks.size() - 3 + k], pickedAt[k], 1e-9) << k;
}
