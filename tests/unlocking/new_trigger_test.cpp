#include "unlocking/new_trigger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/modules.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "flights/airport_control.h"
#include "platform/physics.h"
#include "player/player_move.h"
#include "support/game_fixture.h"
#include "support/zones.h"
#include "tools/awake_another.h"

using namespace game;
using testing_support::GameFixture;
using test_support::ZoneLayout;

namespace {

struct FnInput : engine::InputSource {
  std::function<void(int, engine::InputFrame&)> fn;
  void poll(int frame, engine::InputFrame& out) override {
    if (fn) fn(frame, out);
  }
};

struct Tick {
  int after;
  int paid;
};
bool operator==(const Tick& a, const Tick& b) { return a.after == b.after && a.paid == b.paid; }
std::ostream& operator<<(std::ostream& os, const Tick& t) { return os << t.paid << " after " << t.after; }

// Zones built in code under a switched-off group of the level, then switched on together, the
// way a level file would create them, with typeNums from 100 up so that their save keys stay
// clear of the shipped level's own zones. Played at 50 frames per second: one physics step a frame.
class Zones : public GameFixture {
 protected:
  void begin() {
    fps = 50.0f;
    start(&input);
    steps(1);
    group = &world->createObject("Zones", M_Main::main->level->Instance());
    group->setActive(false);
    group->setPosition({40.0f, 0.0f, 40.0f});  // clear of everything the level holds
  }

  NewTrigger& zone(const ZoneLayout& s) { return test_support::buildZone(*world, *group, s); }

  void go() {
    group->setActive(true);
    steps(1);
  }

  PlayerMove& player() { return *PlayerMove::playerMove; }
  void stand(const NewTrigger& z, glm::vec3 offset = {}) { player().gameObject().setPosition(z.gameObject().position() + offset); }
  void walkAway() { player().gameObject().setPosition({-40.0f, 0.0f, -40.0f}); }

  // Steps one physics step at a time and notes, for every step the wallet changed, how many
  // counted steps it took and what was paid.
  std::vector<Tick> ticks(int count, int limit = 400) {
    std::vector<Tick> out;
    int since = 0;
    for (int i = 0; i < limit && static_cast<int>(out.size()) < count; ++i) {
      const int before = M_Coin::Coin();
      steps(1);
      ++since;
      if (M_Coin::Coin() != before) {
        out.push_back({since, before - M_Coin::Coin()});
        since = 0;
      }
    }
    return out;
  }

  // The first wait also holds the step that only raised enter.
  static std::vector<Tick> slowThenFast(int firstWait, int slowTicks, int fastTicks) {
    std::vector<Tick> out;
    for (int k = 0; k < slowTicks; ++k) out.push_back({firstWait - k + (k == 0 ? 1 : 0), 1});
    out.push_back({3, 20});
    for (int k = 1; k < fastTicks; ++k) out.push_back({2, 20});
    return out;
  }

  FnInput input;
  engine::GameObject* group = nullptr;
};


TEST_F(Zones, first_visit_pays_ten_slow_coins_then_twenties_and_walking_off_starts_slow_again) {
  begin();
  auto& z = zone({"Pay", BuildType::ori, 101, 900});
  go();
  stand(z);
  EXPECT_EQ(ticks(13), slowThenFast(13, 10, 3));
  EXPECT_EQ(z.needMoney, 900 - 10 - 60);
  EXPECT_EQ(world->prefs().getInt("ori101"), z.needMoney);

  // Only the narrow PlayerRoot capsule steps off the edge: the wider "Player" collider is still
  // inside, so the rhythm holds.
  stand(z, {1.45f, 0.0f, 0.0f});
  steps(5);
  stand(z);
  steps(1);
  EXPECT_EQ(z.FixMaxNeedTime(), 1);
  EXPECT_EQ(z.PayCount(), 20);

  walkAway();
  steps(2);
  stand(z);
  EXPECT_EQ(ticks(9), slowThenFast(9, 6, 3));
}

TEST_F(Zones, paying_ticks_up_a_scale_at_most_twelve_a_second_and_the_last_coin_builds_with_a_chime) {
  begin();
  auto& z = zone({"Pay", BuildType::ori, 101, 14});
  auto& next = zone({"Next", BuildType::ori, 102, 5, true, true, {6.0f, 0.0f, 0.0f}});
  go();
  auto sounds = [&](std::string_view name) {
    std::vector<engine::RecordingAudioDevice::Record> out;
    for (const auto& r : world->audio().recording()->records())
      if (r.name == name) out.push_back(r);
    return out;
  };
  const std::size_t ticksBefore = sounds("coin_tick").size();
  stand(z);
  std::vector<double> paidAt;
  for (int i = 0; i < 400 && z.needMoney > 0; ++i) {
    const int before = M_Coin::Coin();
    steps(1);
    if (M_Coin::Coin() != before) paidAt.push_back(world->time());
  }
  ASSERT_EQ(z.needMoney, 0);
  const auto ticks = sounds("coin_tick");
  ASSERT_GT(ticks.size() - ticksBefore, 6u);
  ASSERT_LE(ticks.size() - ticksBefore, paidAt.size());
  std::size_t payment = 0;
  for (std::size_t k = ticksBefore; k < ticks.size(); ++k) {
    const auto& t = ticks[k];
    const std::size_t n = k - ticksBefore;
    // In the frame of a payment: its rhythm, while the payments are slow enough to tell apart.
    while (payment < paidAt.size() && paidAt[payment] < t.time - 1e-9) ++payment;
    ASSERT_LT(payment, paidAt.size()) << n;
    EXPECT_NEAR(t.time, paidAt[payment], 1e-9) << n;
    if (n > 0) {
      EXPECT_GE(t.time - ticks[k - 1].time, 1.0 / 12.0 - 1e-6) << n;
    }
    // Up the pentatonic scale: 0, 2, 4, 7, 9, 12 semitones, then from the bottom again.
    static constexpr float kSemitones[] = {0, 2, 4, 7, 9, 12};
    EXPECT_NEAR(t.pitch, std::exp2(kSemitones[n % 6] / 12.0f), 1e-5f) << n;
  }
  const auto built = sounds("site_built");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_NEAR(built[0].time, paidAt.back(), 1e-9);

  // Walking off ends the run: the next pad starts low again.
  walkAway();
  steps(2);
  stand(next);
  for (int i = 0; i < 60 && next.needMoney == 5; ++i) steps(1);
  EXPECT_FLOAT_EQ(sounds("coin_tick").back().pitch, 1.0f);
}

TEST_F(Zones, payments_wait_for_coins_and_a_lifted_finger_and_never_overdraw) {
  struct Case {
    const char* what;
    int typeNum;
    int wallet;
    int cost;
    std::vector<Tick> expected;
    int leftToPay;
  };
  std::vector<Tick> sevenOnes = slowThenFast(13, 10, 1);
  for (int i = 0; i < 7; ++i) sevenOnes.push_back({2, 1});
  std::vector<Tick> fiveOnes = slowThenFast(13, 10, 0);
  fiveOnes.pop_back();  // no twenty: five coins are left in the wallet
  fiveOnes.push_back({3, 1});
  for (int i = 0; i < 4; ++i) fiveOnes.push_back({2, 1});
  const Case cases[] = {
      {"seven left with plenty in the wallet go in one by one", 101, 1000, 37, sevenOnes, 0},
      {"five coins in the wallet with 100 left", 102, 15, 110, fiveOnes, 95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    begin();
    M_Coin::GetCoin(c.wallet - M_Coin::Coin());
    auto& z = zone({"Pay", BuildType::ori, c.typeNum, c.cost});
    go();
    stand(z);
    EXPECT_EQ(ticks(static_cast<int>(c.expected.size()) + 1), c.expected);
    EXPECT_EQ(z.needMoney, c.leftToPay);
    EXPECT_GE(M_Coin::Coin(), 0);
  }
}

TEST_F(Zones, an_empty_wallet_or_a_finger_on_the_screen_holds_the_count_where_it_stood) {
  begin();
  M_Coin::GetCoin(-M_Coin::Coin());
  auto& z = zone({"Pay", BuildType::ori, 101, 100});
  go();
  stand(z);
  steps(7);  // enter, then 6 counted steps... of nothing: the wallet is empty
  EXPECT_TRUE(ticks(1, 60).empty());
  M_Coin::GetCoin(50);
  steps(6);  // 6 counted steps
  bool held = true;
  input.fn = [&](int, engine::InputFrame& out) {
    if (held) out.press({100.0f, 100.0f});
  };
  steps(30);  // held: nothing counts
  held = false;
  input.fn = [](int, engine::InputFrame& out) { out.release({100.0f, 100.0f}); };
  steps(1);
  input.fn = nullptr;
  // 13 counted steps in all: 6 before the finger, the release frame, then 6 more.
  const auto t = ticks(1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].after, 6);
  EXPECT_EQ(z.needMoney, 99);
}


TEST_F(Zones, walking_keys_are_a_held_press_even_when_opposite_keys_cancel_out) {
  const std::vector<std::vector<const char*>> cases = {{"W"}, {"Right"}, {"A", "D"}};
  int typeNum = 101;  // a save key of its own per case
  for (const auto& keys : cases) {
    SCOPED_TRACE(keys.front());
    begin();
    auto& z = zone({"Pay", BuildType::ori, typeNum++, 100});
    go();
    stand(z);
    input.fn = [&](int, engine::InputFrame& out) {
      for (const char* k : keys) out.keyDown(k);
    };
    steps(1);
    input.fn = nullptr;
    // The player would walk off: hold it on the pad, so only the keys can stop the payment.
    for (int i = 0; i < 60; ++i) {
      stand(z);
      steps(1);
    }
    EXPECT_EQ(z.needMoney, 100);
    input.fn = [&](int, engine::InputFrame& out) {
      for (const char* k : keys) out.keyUp(k);
    };
    steps(1);
    input.fn = nullptr;
    stand(z);
    EXPECT_EQ(ticks(1).size(), 1u) << "paying resumes once the keys are up";
    EXPECT_EQ(z.needMoney, 99);
  }
}
TEST_F(Zones, a_part_payment_survives_a_restart_in_the_label_and_the_fill) {
  begin();
  auto& z = zone({"Pay", BuildType::cus, 104, 100});
  go();
  z.needMoney = 64;  // as if 36 coins had gone in
  z.GetCoin();
  world->prefs().setInt("cus104", 63);
  begin();
  auto& again = zone({"Pay", BuildType::cus, 104, 100});
  go();
  EXPECT_EQ(again.needMoney, 63);
  EXPECT_EQ(again.numText->text, "63");
  EXPECT_FLOAT_EQ(again.Filled()->fillAmount, 0.37f);
  EXPECT_TRUE(again.gameObject().child(0)->activeSelf());
  EXPECT_FALSE(again.gameObject().child(1)->activeSelf());
}

// A small graph: a start pad, a counter behind it, a manager zone opening with the counter, an
// addPlane pad of each parity after that, a next pad last.
class Graph : public Zones {
 protected:
  void build() {
    start_ = &zone({"Start", BuildType::ori, 100, 5});
    counter = &zone({"Counter", BuildType::cus, 100, 5, false, false, {4, 0, 0}});
    manager = &zone({"Manager", BuildType::manager, 100, 0, false, false, {8, 0, 0}});
    even = &zone({"PlaneEven", BuildType::addPlane, 102, 5, false, false, {0, 0, 4}});
    odd = &zone({"PlaneOdd", BuildType::addPlane, 103, 5, false, false, {4, 0, 4}});
    start_->nextUnlock = {*counter};
    counter->topNeed = {*start_};
    counter->nextUnlock = {*manager, *even, *odd};
    manager->topNeed = {*counter};
    even->topNeed = {*counter};
    odd->topNeed = {*counter};
    // The plane pads stand in the wing they add stands to: their grandparent is its flight control.
    // The shipped wing stays hidden until its own zones are paid: show it as a built wing.
    engine::GameObject* level = M_Main::main->level->Instance();
    for (const char* site : {"Airport/Wing0/BusStop", "Airport/Wing0/Checkin", "Airport/Wing0/Planes"})
      level->find(site)->setActive(true);
    engine::GameObject* planes = level->find("Airport/Wing0/Planes");
    wing = planes->getComponent<AirportControl>();
    auto& pads = world->createObject("PlanePads", planes);
    pads.setActive(false);
    even->gameObject().setParent(&pads);
    odd->gameObject().setParent(&pads);
    pads.setActive(true);
    go();
  }
  void pay(NewTrigger& z) {
    stand(z);
    for (int i = 0; i < 400 && z.needMoney > 0; ++i) steps(1);
    walkAway();
    steps(1);
  }
  std::vector<bool> shown() const {
    std::vector<bool> out;
    for (const NewTrigger* z : {start_, counter, manager, even, odd})
      for (std::size_t c : {0u, 1u}) out.push_back(z->gameObject().activeInHierarchy() && z->gameObject().child(c)->activeSelf());
    return out;
  }
  NewTrigger *start_ = nullptr, *counter = nullptr, *manager = nullptr, *even = nullptr, *odd = nullptr;
  AirportControl* wing = nullptr;
};

TEST_F(Graph, paying_builds_opens_the_followers_and_asks_for_the_right_pans) {
  begin();
  build();
  EXPECT_FALSE(counter->gameObject().activeSelf());
  pay(*start_);
  EXPECT_TRUE(start_->gameObject().child(1)->activeSelf());
  EXPECT_TRUE(counter->gameObject().child(0)->activeSelf());
  auto& queue = player().cTarTrans;
  queue.clear();
  pay(*counter);
  // The manager zone opens the moment its last prerequisite is paid and pans to its site once.
  EXPECT_TRUE(manager->gameObject().child(1)->activeSelf());
  EXPECT_FALSE(manager->gameObject().child(0)->activeSelf());
  EXPECT_TRUE(world->prefs().hasKey("lookManager100"));
  ASSERT_GE(queue.size(), 2u);
  EXPECT_EQ(queue[0].get(), manager->gameObject().child(1));
  // Of the two plane pads only the odd one pans.
  EXPECT_TRUE(even->gameObject().child(0)->activeSelf());
  EXPECT_TRUE(odd->gameObject().child(0)->activeSelf());
  EXPECT_EQ(queue[1].get(), odd->gameObject().child(0));
  EXPECT_EQ(queue.size(), 2u);
  // Paying a plane pad adds a stand to the wing it stands in and hides its pad for good.
  pay(*even);
  EXPECT_EQ(wing->AirportsCount(), 2);
  EXPECT_TRUE(wing->gameObject().child(0)->child(1)->activeSelf());
  steps(10);
  EXPECT_FALSE(even->gameObject().child(0)->activeSelf());
}

TEST_F(Graph, a_saved_graph_rebuilds_in_one_frame_as_it_stood_without_a_second_manager_pan) {
  begin();
  build();
  pay(*start_);
  pay(*counter);
  pay(*odd);
  steps(600);  // let the pans play out
  const auto before = shown();
  begin();
  build();  // one frame
  EXPECT_EQ(shown(), before);
  for (const auto& t : player().cTarTrans) EXPECT_NE(t.get(), manager->gameObject().child(1));
}

TEST_F(Graph, a_pad_paid_before_its_pan_leaves_the_queue_and_one_mid_pan_is_hidden_after_it) {
  begin();
  build();
  pay(*start_);
  player().cTarTrans.clear();
  pay(*counter);
  // The manager's pan goes first; the odd pad waits behind it and is paid meanwhile.
  auto& queue = player().cTarTrans;
  ASSERT_EQ(queue.size(), 2u);
  odd->needMoney = 1;
  odd->GetCoin();
  odd->needMoney = 0;
  odd->GetCoin();
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_FALSE(odd->gameObject().child(0)->activeSelf());
  steps(400);
  EXPECT_FALSE(odd->gameObject().child(0)->activeSelf());
}

TEST_F(Graph, zones_of_a_level_on_its_way_out_and_switched_off_zones_ignore_the_broadcast) {
  begin();
  build();
  const auto registered = NewTrigger::check.Count();
  pay(*start_);
  EXPECT_GT(NewTrigger::check.Count(), registered);  // the counter joined when it was switched on
  // Switched off with its site, the counter hears nothing: its pad stays as it was.
  counter->gameObject().setActive(false);
  counter->gameObject().child(0)->setActive(false);
  NewTrigger::check();
  EXPECT_FALSE(counter->gameObject().child(0)->activeSelf());
  const auto before = NewTrigger::check.Count();
  world->destroy(*group);
  steps(1);
  EXPECT_EQ(NewTrigger::check.Count(), before - 2);  // the start pad and the counter
  NewTrigger::check();  // nothing of the old zones runs
}

TEST_F(Graph, a_manager_zone_reached_again_builds_nothing_twice_and_a_free_zone_is_full) {
  begin();
  build();
  pay(*start_);
  pay(*counter);
  EXPECT_FLOAT_EQ(manager->Filled()->fillAmount, 1.0f);
  manager->gameObject().child(1)->setActive(false);  // a later broadcast must not switch it on again
  counter->gameObject().child(0)->setActive(false);
  NewTrigger::check();
  EXPECT_FALSE(manager->gameObject().child(1)->activeSelf());
}

TEST_F(Zones, a_built_object_wakes_a_site_that_stays_in_place_and_the_site_rises_out_of_the_pad) {
  begin();
  auto& site = world->createObject("Site", group);
  site.setActive(false);
  site.setLocalPosition({3.0f, 0.0f, 6.0f});
  auto& z = zone({"Start", BuildType::ori, 107, 5});
  z.gameObject().child(1)->addComponent<AwakeAnother>().another = site;
  // Named twice (a level the checker refuses), the site still pops in once and ends at home.
  z.gameObject().child(1)->addComponent<AwakeAnother>().another = site;
  go();
  const glm::vec3 home = site.position();
  stand(z);
  for (int i = 0; i < 400 && z.needMoney > 0; ++i) steps(1);
  ASSERT_TRUE(site.activeSelf());
  const glm::vec3 pad = z.gameObject().position();
  EXPECT_LT(site.lossyScale().x, 0.5f);
  EXPECT_LT(glm::distance(site.position(), pad), 0.5f * glm::distance(home, pad));
  steps(25);  // half a second: the pop is over
  EXPECT_NEAR(glm::distance(site.position(), home), 0.0f, 1e-4f);
  EXPECT_NEAR(site.lossyScale().x, 1.0f, 1e-4f);
}

TEST_F(Zones, a_zone_without_prerequisites_whose_pad_is_hidden_never_becomes_payable) {
  begin();
  auto& z = zone({"Hidden", BuildType::ori, 109, 10, false});
  go();
  stand(z);
  steps(200);
  NewTrigger::check();
  EXPECT_EQ(z.needMoney, 10);
  EXPECT_FALSE(z.gameObject().child(0)->activeSelf());
}

}  // namespace

namespace {

// One zone of a level file: pay pad (fill image at child 3) and built object, unless `layout`
// says otherwise.
std::string zoneJson(const std::string& name, const std::string& type, int typeNum, int cost, bool padShown,
                     const std::string& topNeed = "", const std::string& layout = "full") {
  std::string pad = R"({"name": "Pad", "active": )" + std::string(padShown ? "true" : "false") +
                    R"(, "children": [{"name": "Base"}, {"name": "Outline"}, {"name": "Label"})";
  if (layout != "no fill") pad += R"(, {"name": "Fill", "components": [{"type": "Image"}]})";
  pad += "]}";
  std::string children = pad;
  if (layout != "no built") children += R"(, {"name": "Built", "active": false})";
  std::string zone = R"({"name": ")" + name + R"(", "components": [{"type": "BoxCollider", "isTrigger": true},
      {"type": "NewTrigger", "buildType": ")" + type + R"(", "typeNum": )" + std::to_string(typeNum) +
                     R"(, "needMaxNum": )" + std::to_string(cost);
  if (!topNeed.empty()) zone += R"(, "topNeed": [)" + topNeed + "]";
  zone += "}], \"children\": [" + children + "]}";
  return zone;
}

std::string levelJson(const std::vector<std::string>& zones) {
  std::string s = R"({"objects": [{"name": "L", "children": [{"name": "Wing", "children": [)";
  for (std::size_t i = 0; i < zones.size(); ++i) s += (i ? ", " : "") + zones[i];
  return s + "]}]}]}";
}

TEST(ZoneChecks, the_level_checker_finds_every_broken_zone_graph) {
  struct Case {
    const char* what;
    std::vector<std::string> zones;
    std::string expected;  // empty: no problem
  };
  const std::string start = zoneJson("Start", "ori", 0, 10, true);
  // A site that stays where it is, hidden, with a zone of its own; a built object may wake it.
  const std::string site = R"({"name": "Site", "active": false, "children": [)" +
                           zoneJson("Inner", "cus", 0, 10, false, R"("../../Start")") + "]}";
  std::string waking = start;
  const std::string built = R"({"name": "Built", "active": false})";
  waking.replace(waking.find(built), built.size(),
                 R"({"name": "Built", "active": false, "components": [{"type": "AwakeAnother", "another": "L/Wing/Site"}]})");
  const std::string wakes = R"({"type": "AwakeAnother", "another": "L/Wing/Site"})";
  std::string wakingTwice = waking;
  wakingTwice.insert(wakingTwice.find(wakes) + wakes.size(), ", " + wakes);
  std::string alsoWaking = zoneJson("Also", "cus", 1, 10, false, R"("../Start")");
  alsoWaking.replace(alsoWaking.find(built), built.size(),
                     R"({"name": "Built", "active": false, "components": [)" + wakes + "]}");
  const Case cases[] = {
      {"a sound graph", {start, zoneJson("Next", "cus", 0, 10, false, R"("../Start")")}, ""},
      {"a built object that wakes a site twice", {wakingTwice, site}, "wakes \"L/Wing/Site\" more than once"},
      {"two built objects that wake one site", {waking, alsoWaking, site}, "\"L/Wing/Site\" is woken by this zone's"},
      {"two zones share a save key", {start, zoneJson("Twin", "ori", 0, 10, false, R"("../Start")")}, "\"ori0\""},
      {"a paid-for manager zone as a prerequisite",
       {start, zoneJson("Boss", "manager", 1, 50, false, R"("../Start")"),
        zoneJson("After", "cus", 1, 10, false, R"("../Boss")")},
       "never counts as paid"},
      {"no fill image", {zoneJson("Start", "ori", 0, 10, true, "", "no fill")}, "child 3 of the pay pad"},
      {"no built object", {zoneJson("Start", "ori", 0, 10, true, "", "no built")}, "child 1 must be the built"},
      {"a plane pad without a flight control", {start, zoneJson("Plane", "addPlane", 1, 10, false, R"("../Start")")},
       "AirportControl"},
      {"a zone nothing leads to", {start, zoneJson("Island", "ori", 5, 10, false)}, "can never be paid"},
      {"a free zone that costs nothing", {zoneJson("Start", "ori", 0, 0, true)}, "must cost more than 0"},
      {"a zone in a hidden site that a built object wakes", {waking, site}, ""},
      {"a zone in a hidden site that nothing wakes", {start, site}, "can never be paid"},
  };
  test_support::ScratchFolder scratch;
  engine::World world;
  app::registerGameKinds(world.registry());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = scratch.path() / "level.json";
    std::ofstream(file) << levelJson(c.zones);
    const auto issues = world.resources().check(file);
    std::string all;
    for (const auto& i : issues) all += i.format() + "\n";
    if (c.expected.empty()) {
      EXPECT_TRUE(issues.empty()) << all;
    } else {
      EXPECT_NE(all.find(c.expected), std::string::npos) << all;
      EXPECT_NE(all.find("NewTrigger"), std::string::npos) << all;
    }
  }
}

// The graph is read over the whole file: a wing's zones and its plane pads, under different
// children of the file's root object, still see each other.
TEST(ZoneChecks, zones_under_different_children_of_the_files_root_see_each_other) {
  test_support::ScratchFolder scratch;
  engine::World world;
  app::registerGameKinds(world.registry());
  const auto file = scratch.path() / "wing.json";
  std::ofstream(file) << R"({"objects": [{"name": "Wing", "children": [{"name": "Zones", "children": [)" +
                             zoneJson("Start", "ori", 0, 10, true) + R"(]}, {"name": "Later", "children": [)" +
                             zoneJson("After", "cus", 0, 10, false, R"("../../Zones/Start")") + "]}]}]}";
  std::string all;
  for (const auto& i : world.resources().check(file)) all += i.format() + "\n";
  EXPECT_EQ(all, "");
}

}  // namespace
