/*
 * Drives the carried stack of a PlayerHand in a headless game and checks its capacity, its slot
 * layout, taking, trashing and the carrying pose. The fixture starts a game, runs one frame and
 * finds the hand through the player. Tests add barrels with GetItem, then step frames until the
 * moves are over, since positions settle over time while parenting changes at once. PutItem only
 * picks an item and leaves it under the hand, so a test must reparent it to take it off the stack.
 */
#include "logistics/player_hand.h"

#include <gtest/gtest.h>

#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "logistics/item_control.h"
#include "player/player_move.h"
#include "support/game_fixture.h"

using namespace game;
using testing_support::GameFixture;

namespace {

class Stack : public GameFixture {
 protected:
  void SetUp() override {
    start();
    steps(1);
    player = M_Main::main->level->Instance()->find("PlayerRoot");
    ASSERT_NE(player, nullptr);
    hand = PlayerHand::OfPlayer(*player);
    ASSERT_NE(hand, nullptr);
  }
  // The item kind is left at its default, which the tests later request as ItemType::oil.
  engine::GameObject& barrel(glm::vec3 at = {3, 0, 3}) {
    auto& o = world->createObject("Oil");
    o.setPosition(at);
    o.addComponent<ItemControl>();
    return o;
  }
  // Adding 0.5 rounds to the nearest frame at 60 fps, so a float product just under a whole number
  // loses no frame: 0.6 s gives 36 frames.
  void seconds(float s) { steps(static_cast<int>(s * 60.0f + 0.5f)); }
  // A stack of n barrels that have settled in their slots.
  void fill(int n) {
    // The level is not raised here. Tests that want three barrels set capacity level 1 first,
    // because level 0 holds two.
    for (int i = 0; i < n; ++i) hand->GetItem(&barrel());
    seconds(0.6f);
  }
  // Index 0 is the bottom barrel, and the height is relative to the hand, so the player's own
  // position does not matter.
  float slotHeight(int i) const { return hand->gameObject().child(static_cast<std::size_t>(i))->localPosition().y; }

  engine::GameObject* player = nullptr;
  PlayerHand* hand = nullptr;
};

TEST_F(Stack, capacity_is_two_plus_the_airport_wide_level) {
  for (int level = 0; level <= 3; ++level) {
    LevelUpManager::SetLevel(LevelUpName::capacity, 0, level);
    EXPECT_EQ(PlayerHand::MaxItmeNum(), 2 + level);
  }
  // Other wings' cells of the airport-wide kind never count.
  LevelUpManager::SetLevel(LevelUpName::capacity, 0, 0);
  LevelUpManager::SetLevel(LevelUpName::capacity, 1, 3);
  LevelUpManager::SetLevel(LevelUpName::capacity, 2, 3);
  EXPECT_EQ(PlayerHand::MaxItmeNum(), 2);
  EXPECT_TRUE(hand->CanGet());
  EXPECT_FALSE(hand->CanPut());
  fill(2);
  EXPECT_FALSE(hand->CanGet());
  EXPECT_TRUE(hand->CanPut());
}

TEST_F(Stack, items_keep_their_world_position_when_taken_and_arc_into_their_slots) {
  LevelUpManager::SetLevel(LevelUpName::capacity, 0, 1);
  auto& first = barrel({4, 0.2f, 5});
  hand->GetItem(&first);
  // No frame has run since GetItem, so this sees the reparenting alone, before the arc has moved
  // the barrel.
  EXPECT_LT(glm::distance(first.position(), glm::vec3(4, 0.2f, 5)), 1e-4f);
  EXPECT_EQ(first.parent(), &hand->gameObject());
  hand->GetItem(nullptr);  // ignored
  // One barrel is already held, so two more fill all three places of level 1. Slots start at 1.0
  // and rise by 0.9 each.
  fill(2);
  ASSERT_EQ(hand->HandItemNum(), 3);
  const float heights[] = {1.0f, 1.9f, 2.8f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(slotHeight(i), heights[i], 1e-4f) << i;
    EXPECT_NEAR(hand->gameObject().child(i)->localPosition().z, 0.45f, 1e-4f);
  }
}

TEST_F(Stack, taking_the_top_of_three_closes_the_stack_with_straight_moves_after_a_tenth_of_a_second) {
  LevelUpManager::SetLevel(LevelUpName::capacity, 0, 1);
  fill(3);
  // Knock the bottom barrel out of place to see the layout move it.
  engine::GameObject* bottom = hand->gameObject().child(0);
  // Height 4 is far above slot 0 at 1.0, so both the delay and the path down can be observed.
  bottom->setLocalPosition({0, 4, 0.45f});
  const int pulses = world->haptics().pulseCount();
  engine::GameObject* top = hand->PutItem(ItemType::oil);
  ASSERT_EQ(top, hand->gameObject().child(2));
  EXPECT_EQ(world->haptics().pulseCount(), pulses + 1);
  top->setParent(nullptr, true);
  steps(5);  // 0.083 s: not yet
  EXPECT_FLOAT_EQ(bottom->localPosition().y, 4.0f);
  float highest = 0.0f;
  // The peak is sampled on each frame because an arc starting at 4.0 would rise above it and be
  // gone by the end.
  for (int i = 0; i < 36; ++i) {
    steps(1);
    highest = std::max(highest, bottom->localPosition().y);
  }
  EXPECT_LE(highest, 4.0f);  // straight down, no arc
  EXPECT_NEAR(slotHeight(0), 1.0f, 1e-4f);
  EXPECT_NEAR(slotHeight(1), 1.9f, 1e-4f);
}

TEST_F(Stack, put_item_finding_nothing_gives_no_pulse_and_still_lays_the_stack_out) {
  fill(2);
  hand->gameObject().child(1)->setLocalPosition({1, 3, 0});
  seconds(0.2f);  // let the haptic gate reopen
  const int pulses = world->haptics().pulseCount();
  EXPECT_EQ(hand->PutItem(static_cast<ItemType>(1)), nullptr);
  EXPECT_EQ(world->haptics().pulseCount(), pulses);
  seconds(0.7f);
  EXPECT_LT(glm::distance(hand->gameObject().child(1)->localPosition(), glm::vec3(0, 1.9f, 0.45f)), 1e-4f);
}

TEST_F(Stack, emptying_in_a_loop_returns_each_item_from_the_top) {
  fill(2);
  engine::GameObject& holder = world->createObject("Holder");
  std::vector<engine::GameObject*> taken;
  // The loop ends only because each item is moved to the holder; PutItem alone would leave the
  // stack as it was.
  while (hand->CanPut()) {
    engine::GameObject* item = hand->PutItem(ItemType::oil);
    ASSERT_NE(item, nullptr);
    taken.push_back(item);
    item->setParent(&holder, true);
  }
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(holder.child(0), taken[0]);
  seconds(0.7f);
  EXPECT_EQ(hand->HandItemNum(), 0);
}

TEST_F(Stack, trash_empties_the_stack_at_once_and_destroys_every_item_after_half_a_second) {
  LevelUpManager::SetLevel(LevelUpName::capacity, 0, 1);
  fill(3);
  // These references turn false once their object is destroyed, which raw pointers could not show.
  std::vector<engine::Ref<engine::GameObject>> items;
  for (int i = 0; i < 3; ++i) items.emplace_back(hand->gameObject().child(static_cast<std::size_t>(i)));
  hand->Trash({-6, 0, 9});
  EXPECT_EQ(hand->HandItemNum(), 0);
  for (auto& r : items) EXPECT_EQ(r->parent(), nullptr);
  // After 30 frames the items have reached the bin but still exist; the next frame destroys them.
  steps(30);  // 0.5 s
  for (auto& r : items) {
    ASSERT_TRUE(r);
    EXPECT_LT(glm::distance(r->position(), glm::vec3(-6, 0, 9)), 1e-3f);
  }
  steps(1);
  for (auto& r : items) EXPECT_FALSE(r);
  hand->Trash({0, 0, 0});  // an empty stack: nothing happens
  EXPECT_EQ(hand->HandItemNum(), 0);
}

TEST_F(Stack, the_carrying_pose_and_the_book_follow_the_first_and_last_item) {
  auto& book = world->createObject("Book");
  hand->book = &book;
  auto* anm = PlayerMove::playerMove->anm.get();
  steps(1);
  EXPECT_FALSE(anm->getBool("Hand"));
  EXPECT_TRUE(book.activeSelf());
  auto& item = barrel();
  hand->GetItem(&item);
  EXPECT_FALSE(anm->getBool("Hand"));  // at the next frame step
  steps(1);
  EXPECT_TRUE(anm->getBool("Hand"));
  EXPECT_FALSE(book.activeSelf());
  hand->PutItem(ItemType::oil)->setParent(nullptr, true);
  steps(1);
  EXPECT_FALSE(anm->getBool("Hand"));
  EXPECT_TRUE(book.activeSelf());
}

}  // namespace
