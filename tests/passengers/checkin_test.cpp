// The check-in counter: progress by checker level for the player, the clerk and both; the money
// pieces it lays and saves; the lights, the barrier and the barrel park.
#include <gtest/gtest.h>

#include <fstream>

#include "core/extend.h"
#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "logistics/item_control.h"
#include "logistics/player_hand.h"
#include "passenger_level.h"
#include "passengers/ai_checked.h"
#include "passengers/check_light.h"
#include "player/player_move.h"

namespace {

using testing_support::PassengerLevel;

// The tolerance is an absolute distance, and a distance equal to it does not pass.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::length(a - b) < eps; }

// Extends the passenger level with what the counter tests share: setting wing 0's checker level,
// timing a check-in in frames and reaching the player's progress bar. Timings hold only if the
// workers are in place before the passenger takes the slot.
class CheckIn : public PassengerLevel {
 protected:
  // Writes the level cell directly. The counter reacts to it during a later frame, so tests step
  // before looking for the clerk.
  void setChecker(int level) {
    game::Extend::ChangeValue(game::LevelUpManager::allLevel, static_cast<int>(game::LevelUpName::checker), 0, level);
  }
  // Frames of progress from the frame a passenger takes the slot to its check-in.
  int framesToCheckIn(int limit = 400) {
    // Success is read from the flight's passenger count, not from the slot. When the limit runs
    // out, -1 is returned, which fails every expected frame count. Callers that start right after
    // untilWaiting add 1, because the frame in which the slot was taken has already counted.
    const int before = flight->cusNum;
    for (int f = 1; f <= limit; ++f) {
      world->step();
      if (flight->cusNum > before) return f;
    }
    return -1;
  }
  engine::GameObject& playerBar() const { return game::PlayerMove::playerMove->progressImg->gameObject(); }
};

// Times each worker combination per level. Level 0 needs 1.0 s, which is 60 frames, and passing
// the threshold takes a 61st. Level 1 with both workers needs 0.675 s, or 40.5 frames, so 41. The
// rows for 162 and 72 frames are exactly 2.7 s and 1.2 s and expect no extra frame.
TEST_F(CheckIn, takes_as_many_frames_as_the_level_and_the_workers_say) {
  // At 60 fps; progress must pass the threshold, so a whole frame more is often needed.
  struct Case {
    int level;
    bool player, clerk;
    int frames;
  } cases[] = {
      {0, true, false, 61},                                            // 1.0 s
      {1, true, false, 55}, {1, false, true, 162}, {1, true, true, 41},  // 0.9, 2.7, 0.675 s
      {2, true, false, 49}, {2, false, true, 72},  {2, true, true, 29},  // 0.8, 1.2, 0.48 s
      {3, true, false, 43}, {3, false, true, 43},  {3, true, true, 21},  // 0.7, 0.7, 0.35 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.player ? " player" : "") + (c.clerk ? " clerk" : ""));
    begin();
    setChecker(c.level);
    putPlayer(away());
    steps(80);  // a hired clerk walks to its place in 1 s
    ASSERT_EQ(static_cast<bool>(counter->ai), c.level >= 1);
    // Clearing the counter's reference is enough to leave the clerk out of the work; its object
    // stays in the scene.
    if (!c.clerk && counter->ai) counter->ai = nullptr;  // the player alone
    if (c.player) putPlayer(counterZone());
    stop->ComeCus(1);
    ASSERT_GT(untilWaiting(), 0);
    // The frame the passenger took its slot already counted.
    EXPECT_EQ(framesToCheckIn() + 1, c.frames);
    EXPECT_EQ(waiting(), nullptr);
    EXPECT_EQ(counter->interval, 0.0f);
  }
}

TEST_F(CheckIn, progress_drops_when_nobody_works_and_stops_while_the_plane_does_not_board) {
  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  putPlayer(counterZone());
  // Half a second of work stays below the 1.0 s threshold of level 0, so progress is visible
  // without a check-in.
  steps(30);
  EXPECT_GT(counter->interval, 0.4f);
  EXPECT_TRUE(playerBar().parent()->activeSelf());
  EXPECT_TRUE(game::PlayerMove::playerMove->anm->getBool("Cut"));
  putPlayer(away());
  // A single frame without a worker throws all progress away instead of pausing it.
  steps(1);
  EXPECT_EQ(counter->interval, 0.0f);
  EXPECT_FALSE(game::PlayerMove::playerMove->anm->getBool("Cut"));
  putPlayer(counterZone());
  // No extra 1 here: the passenger was already waiting, so counting starts with the first frame
  // back at work.
  EXPECT_EQ(framesToCheckIn(), 61) << "a full second again after coming back";

  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  flight->isWaitCus = false;
  // Twice the time a check-in needs, so the unchanged count of 1 shows that boarding is what
  // blocks it.
  steps(120);
  EXPECT_EQ(counter->interval, 0.0f);
  EXPECT_EQ(flight->cusNum, 1);
  EXPECT_FALSE(playerBar().parent()->activeSelf()) << "the bar is hidden";
  EXPECT_TRUE(game::PlayerMove::playerMove->anm->getBool("Cut")) << "while a passenger waits, the pose stays";
  flight->isWaitCus = true;
  EXPECT_EQ(framesToCheckIn(), 61);
  flight->isWaitCus = false;
  steps(1);
  EXPECT_FALSE(game::PlayerMove::playerMove->anm->getBool("Cut")) << "nobody waiting, no boarding";
}

TEST_F(CheckIn, a_stored_checker_level_outside_the_table_is_used_clamped) {
  // Level 7 is used as 3 and gives 0.7, -4 is used as 0 and gives 1.0, and 2 lies inside the
  // table. No frame runs in between, so Threshold reads the stored level at each call.
  for (auto [stored, threshold] : {std::pair{7, 0.7f}, {-4, 1.0f}, {2, 0.8f}}) {
    world->prefs().setInt("checker0", stored);
    EXPECT_FLOAT_EQ(counter->Threshold(), threshold) << stored;
  }

  // A whole game started on a damaged level: the clerk and the threshold work as at level 3,
  // never a check-in per frame.
  world->prefs().setInt("checker0", 10);
  begin();
  putPlayer(counterZone());
  steps(80);
  ASSERT_TRUE(counter->ai);
  stop->ComeCus(2);
  ASSERT_GT(untilWaiting(), 0);
  // Player and clerk together at level 3 take 21 frames, as in the table above. The second
  // passenger takes as long, so no progress carries over from the first.
  EXPECT_EQ(framesToCheckIn() + 1, 21);
  ASSERT_GT(untilWaiting(), 0);
  EXPECT_EQ(framesToCheckIn() + 1, 21);
}

TEST_F(CheckIn, buying_the_first_clerk_sends_it_to_its_place_and_opens_the_barrier) {
  // The holder keeps the clerk switched off until the first level is bought.
  engine::GameObject& holder = *counter->gameObject().child(3);
  engine::GameObject& arm = *counter->pole;
  const glm::vec3 closed = arm.localEulerAngles();
  steps(5);
  EXPECT_FALSE(holder.activeSelf());
  setChecker(1);
  steps(1);
  EXPECT_TRUE(holder.activeSelf());
  auto* clerk = counter->gameObject().getComponentInChildren<game::AIChecked>();
  ASSERT_NE(clerk, nullptr);
  EXPECT_EQ(clerk->gameObject().parent(), &counter->gameObject()) << "moved out of its holder";
  EXPECT_TRUE(clerk->anm->getBool("Cut"));
  // With the frame before and the one after, this makes 60 frames. The counter accepts the clerk
  // as a worker only on arrival, not when it appears.
  steps(58);
  EXPECT_FALSE(counter->ai) << "still walking";
  steps(1);  // 1 s after the holder came on
  EXPECT_EQ(counter->ai.get(), clerk);
  EXPECT_TRUE(near(clerk->gameObject().position(), counter->aiPos->position()));
  steps(31);
  EXPECT_TRUE(counter->poleIsOpen);
  EXPECT_NEAR(arm.localEulerAngles().z, closed.z - 90.0f, 0.05f);
  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  // A clerk alone at level 1 needs 162 frames, so after 20 the bar is still partly filled. Its
  // fill is the progress divided by the level's 0.9 s threshold.
  steps(20);
  EXPECT_TRUE(clerk->progressImg->gameObject().parent()->activeSelf());
  EXPECT_NEAR(clerk->progressImg->fillAmount, counter->interval / 0.9f, 1e-5f);
}

TEST_F(CheckIn, the_barrier_opens_while_the_player_is_in_and_the_desk_swells) {
  engine::GameObject& arm = *counter->pole;
  // The open angle is checked relative to this one, so it must be read before the player enters
  // the zone.
  const float closed = arm.localEulerAngles().z;
  putPlayer(counterZone());
  steps(40);
  EXPECT_TRUE(counter->playerIn);
  EXPECT_NEAR(arm.localEulerAngles().z, closed - 90.0f, 0.05f);
  EXPECT_TRUE(near(counter->bigTrans->localScale(), glm::vec3(1.2f)));
  putPlayer(away());
  steps(40);
  EXPECT_FALSE(counter->poleIsOpen);
  EXPECT_NEAR(arm.localEulerAngles().z, closed, 0.05f);
  EXPECT_TRUE(near(counter->bigTrans->localScale(), glm::vec3(1.0f)));
}

TEST_F(CheckIn, each_check_in_counts_once_flashes_the_lights_and_lays_a_piece) {
  auto* lights = counter->checkLight.get();
  putPlayer(counterZone());
  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  ASSERT_GT(framesToCheckIn(), 0);
  EXPECT_EQ(flight->cusNum, 1);
  // Frame 1 is the first after the check-in. Green lasts 36 frames, or 0.6 s, and each red light
  // must be the exact opposite of its green one throughout.
  for (int f = 1; f <= 100; ++f) {
    world->step();
    const bool green = f >= 60 && f < 96;  // green from +1.0 s, red again from +1.6 s
    EXPECT_EQ(lights->greenPeo->activeSelf(), green) << f;
    EXPECT_EQ(lights->redPeo->activeSelf(), !green) << f;
    EXPECT_EQ(lights->greenBag->activeSelf(), green) << f;
    EXPECT_EQ(lights->redBag->activeSelf(), !green) << f;
    // The check-in's own frame already counted towards the 1.5 s.
    EXPECT_EQ(pile().childCount(), f >= 89 ? 1u : 0u) << "the piece comes 1.5 s later, frame " << f;
  }
  EXPECT_EQ(savedMoney(), 1);
  EXPECT_EQ(flight->cusNum, 1);
}

TEST_F(CheckIn, pieces_fill_the_slots_in_turn_and_each_full_round_lies_a_piece_higher) {
  // Thirteen pieces make two full rounds of the six slots plus one, so the wrap to the first slot
  // is tested twice.
  for (int i = 0; i < 13; ++i) counter->InsMoney(counter->gameObject());
  // 90 frames pass before the pieces are laid, and the other 31 let their half-second flight end.
  steps(90 + 31);
  ASSERT_EQ(pile().childCount(), 13u);
  EXPECT_EQ(savedMoney(), 13);
  const float height = pile().child(0)->lossyScale().y;
  for (int n = 0; n < 13; ++n) {
    // Piece index 7 belongs in slot 1, one piece height up; index 12 is back in slot 0, two
    // heights up.
    const glm::vec3 expected = slot(n % 6).position() + glm::vec3(0.0f, height * static_cast<float>(n / 6), 0.0f);
    EXPECT_TRUE(near(pile().child(static_cast<std::size_t>(n))->position(), expected)) << "piece " << n + 1;
  }
}

TEST_F(CheckIn, a_restart_lays_the_saved_pieces_again) {
  world->prefs().setInt("CheckMoney0", 3);
  begin();  // one frame in: the counter was built in it
  EXPECT_EQ(pile().childCount(), 0u);
  // Together with the frame inside begin this is 89 frames, one short of the 1.5 s delay.
  steps(88);
  EXPECT_EQ(pile().childCount(), 0u);
  steps(1);  // 1.5 s after start
  ASSERT_EQ(pile().childCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(near(pile().child(i)->position(), counter->gameObject().position() + glm::vec3(0, 1, 0), 0.05f));
  // The pieces start about one unit above the counter and need this time to reach their slots.
  steps(31);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pile().child(static_cast<std::size_t>(i))->position(), slot(i).position()));
  EXPECT_EQ(savedMoney(), 3);
}

TEST_F(CheckIn, a_saved_pile_of_several_rounds_comes_back_from_disk_and_pays_in_full) {
  // 24 pieces are four full rounds of six slots. At 30 coins each they must pay 720.
  world->prefs().setInt("CheckMoney0", 24);
  begin();  // through the file: the store is flushed and read back key by key
  steps(120);  // laid 1.5 s after the start, landed 0.5 s later
  ASSERT_EQ(pile().childCount(), 24u);
  EXPECT_EQ(savedMoney(), 24);
  const int before = game::M_Coin::Coin();
  putPlayer(pile().position());
  steps(300);
  EXPECT_EQ(pile().childCount(), 0u);
  EXPECT_EQ(game::M_Coin::Coin(), before + 24 * 30);
  // The saved count must fall along with the pile, or the next start would lay pieces that were
  // already paid out.
  EXPECT_EQ(savedMoney(), 0);
}

TEST_F(CheckIn, a_fresh_store_gets_an_empty_money_count_on_disk) {
  EXPECT_EQ(savedMoney(), 0);
  // Reads the file itself, because the store in memory would return 0 even if nothing had been
  // written.
  std::ifstream file(data / "prefs.json");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"CheckMoney0\": 0"), std::string::npos) << "flushed at creation: " << text;
}

TEST_F(CheckIn, quitting_before_a_piece_lands_keeps_it_for_the_next_start) {
  counter->InsMoney(counter->gameObject());
  counter->InsMoney(counter->gameObject());
  steps(90);
  counter->InsMoney(counter->gameObject());  // still on its way
  // Suspending must save the third piece although it has not been laid yet, and must leave no
  // unwritten changes in the store.
  world->suspend();
  EXPECT_EQ(savedMoney(), 3);
  EXPECT_FALSE(world->prefs().dirty());
  // 95 frames take the third piece past its 90-frame delay, so a count raised again on laying
  // would show as 4.
  steps(95);  // the game went on after a trip to the background: nothing counted twice
  EXPECT_EQ(savedMoney(), 3);
  world->prefs().flush();
  begin();
  steps(121);
  EXPECT_EQ(pile().childCount(), 3u);
}

TEST_F(CheckIn, barrels_wait_in_the_park_and_come_back_in_reverse_order) {
  // Capacity is 2 plus the level, so level 2 makes room for exactly the four barrels below.
  game::Extend::ChangeValue(game::LevelUpManager::allLevel, static_cast<int>(game::LevelUpName::capacity), 0, 2);
  auto* hand = game::PlayerHand::OfPlayer(*player);
  std::vector<engine::GameObject*> barrels;
  for (int i = 0; i < 4; ++i) {
    barrels.push_back(&world->clone(*game::M_Main::main->prefeb->oil));
    // A barrel that already has an ItemControl keeps it, so none ends up with two.
    if (!barrels.back()->getComponent<game::ItemControl>()) barrels.back()->addComponent<game::ItemControl>();
    hand->GetItem(barrels.back());
  }
  steps(40);
  // Child 0 of the park holds the parked barrels, and child 1 holds the markers they line up with.
  engine::GameObject& parked = *counter->gameObject().child(5)->child(0);
  engine::GameObject& spots = *counter->gameObject().child(5)->child(1);
  putPlayer(counterZone());
  steps(25);
  ASSERT_EQ(parked.childCount(), 4u);
  EXPECT_EQ(hand->HandItemNum(), 0);
  for (int k = 0; k < 4; ++k) {
    // Parking goes from the top down: barrels[3] was taken last, so it gets the first spot.
    EXPECT_EQ(parked.child(static_cast<std::size_t>(k)), barrels[static_cast<std::size_t>(3 - k)]) << "the topmost first";
    EXPECT_TRUE(near(barrels[static_cast<std::size_t>(3 - k)]->position(), spots.child(static_cast<std::size_t>(k))->position()));
  }
  putPlayer(away());
  steps(2);
  EXPECT_EQ(parked.childCount(), 0u);
  ASSERT_EQ(hand->HandItemNum(), 4);
  // The hand now has the order of the park, so the stack is upside down: barrels[3], once on top,
  // lies at the bottom.
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(hand->gameObject().child(static_cast<std::size_t>(k)), barrels[static_cast<std::size_t>(3 - k)]);

  // Only what fits goes back; the rest waits for a later visit.
  putPlayer(counterZone());
  steps(2);
  // Capacity drops to two while all four barrels are parked, so on leaving two return to the hand
  // and two stay.
  game::Extend::ChangeValue(game::LevelUpManager::allLevel, static_cast<int>(game::LevelUpName::capacity), 0, 0);
  putPlayer(away());
  steps(2);
  EXPECT_EQ(hand->HandItemNum(), 2);
  EXPECT_EQ(parked.childCount(), 2u);
}

}  // namespace
