// Presses on the UI: which button a tap reaches when elements overlap.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/world.h"
#include "support/fn_input.h"

namespace {

// A 1080x1920 canvas (one pixel per unit) whose centre is at screen (540, 960).
struct UiFixture : testing::Test {
  UiFixture() {
    world.setScreenSize({1080, 1920});
    world.setInputSource(&input);
    canvas = &world.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
  }
  engine::GameObject& element(const char* name, engine::GameObject* parent, glm::vec2 size) {
    engine::GameObject& o = world.createObject(name, parent ? parent : canvas);
    o.addComponent<engine::UiRect>().size = size;
    return o;
  }
  engine::Button& button(const char* name, engine::GameObject* parent, glm::vec2 size, int& clicks) {
    engine::GameObject& o = element(name, parent, size);
    o.addComponent<engine::Image>();
    auto& b = o.addComponent<engine::Button>();
    b.addClickAction([&clicks] { ++clicks; });
    return b;
  }
  // A press and a release at one screen point, over two frames.
  void tap(glm::vec2 p) {
    const int base = static_cast<int>(world.frameCount());
    input.fn = [=](int frame, engine::InputFrame& out) {
      if (frame - base == 1) out.press(p);
      if (frame - base == 2) out.release(p);
    };
    world.step();
    world.step();
  }

  engine::World world;
  testing_support::FnInput input;
  engine::GameObject* canvas = nullptr;
};

}  // namespace

TEST_F(UiFixture, a_tap_reaches_the_button_only_when_nothing_that_catches_it_lies_on_top) {
  int clicks = 0;
  engine::Button& b = button("Card", nullptr, {300, 300}, clicks);
  // Inside the card: a label that lets taps through and an icon that catches them.
  element("Label", &b.gameObject(), {200, 40}).addComponent<engine::Text>();
  element("Icon", &b.gameObject(), {100, 100}).addComponent<engine::Image>();
  tap({540, 960});  // on the icon: the card's own part
  EXPECT_EQ(clicks, 1);

  // A panel drawn later, over the card's right half.
  engine::GameObject& panel = element("Panel", nullptr, {300, 300});
  panel.setLocalPosition({150, 0, 0});
  auto& look = panel.addComponent<engine::Image>();
  tap({660, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(world.ui().isOverUi({660, 960}));
  tap({420, 960});  // the half still in view
  EXPECT_EQ(clicks, 2);

  look.raycastTarget = false;  // a panel that is only a look lets taps through
  tap({660, 960});
  EXPECT_EQ(clicks, 3);
  panel.setActive(false);
  look.raycastTarget = true;
  tap({660, 960});
  EXPECT_EQ(clicks, 4);
}

TEST_F(UiFixture, every_finger_presses_on_its_own_and_a_canceled_touch_clicks_nothing) {
  int gear = 0, card = 0;
  button("Gear", nullptr, {100, 100}, gear).gameObject().setLocalPosition({400, 800, 0});  // screen (940, 160)
  button("Card", nullptr, {300, 300}, card);                                              // screen (540, 960)
  using P = engine::Touch::Phase;
  struct Case {
    const char* what;
    std::vector<std::vector<engine::Touch>> frames;
    int gear, card;
  };
  const Case cases[] = {
      {"a second finger taps the gear while the first holds on the floor",
       {{{0, P::Began, {100, 1700}}}, {{0, P::Moved, {200, 1700}}, {1, P::Began, {940, 160}}},
        {{1, P::Ended, {940, 160}}}, {{0, P::Ended, {200, 1700}}}},
       1, 0},
      {"two fingers on two buttons, lifted in turn",
       {{{0, P::Began, {540, 960}}}, {{1, P::Began, {940, 160}}}, {{0, P::Ended, {540, 960}}},
        {{1, P::Ended, {940, 160}}}},
       1, 1},
      {"a second finger slides off the gear before it lifts",
       {{{0, P::Began, {100, 1700}}}, {{1, P::Began, {940, 160}}}, {{1, P::Moved, {600, 1700}}},
        {{1, P::Ended, {600, 1700}}, {0, P::Ended, {100, 1700}}}},
       0, 0},
      {"a tap within one frame", {{{0, P::Began, {540, 960}}, {0, P::Ended, {540, 960}}}}, 0, 1},
      {"a canceled touch (the browser took it)", {{{0, P::Began, {540, 960}}}, {{0, P::Canceled, {540, 960}}}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gear = card = 0;
    const int base = static_cast<int>(world.frameCount());
    input.fn = [&](int frame, engine::InputFrame& out) {
      const std::size_t f = static_cast<std::size_t>(frame - base - 1);
      if (f < c.frames.size())
        for (const auto& t : c.frames[f]) out.touch(t.fingerId, t.phase, t.position);
    };
    for (std::size_t i = 0; i < c.frames.size() + 1; ++i) world.step();
    EXPECT_EQ(gear, c.gear);
    EXPECT_EQ(card, c.card);
  }
}
