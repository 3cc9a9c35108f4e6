// Presses on the UI: which button a tap reaches when elements overlap.
#include "platform/ui.h"

#include <gtest/gtest.h>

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
