/*
 * Builds small UI scenes in a world and checks the vertices, indices and batches that the
 * draw-list builders return, without drawing anything. Canvas scenes go through buildCanvasList,
 * while labels standing in the 3D world are gathered by hand and passed to buildLabelList with an
 * eye point and the camera's right and up vectors. The checks rest on one layout: four vertices to
 * a quad, in draw order, so quad i starts at vertex i * 4. The fixture's button springs carry over
 * from one build to the next within a test, so the number of builds matters once a button is
 * pressed.
 */
#include "render/ui_draw.h"

#include <gtest/gtest.h>

#include "support/shipped_font.h"

#include "platform/input.h"

namespace {

// A 1080x1920 screen with a canvas of the same reference size: one canvas unit is one pixel.
class RenderUi : public testing::Test {
 protected:
  // Runs once before the suite's tests. They dereference the font's optional without looking
  // again, so a font that failed to load is reported here with its error.
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_support::shippedFont().font.has_value()) << testing_support::shippedFont().error;
  }

  RenderUi() { world.setScreenSize({1080, 1920}); }

  engine::GameObject& canvas(const char* name, int sortOrder = 0) {
    auto& o = world.createObject(name);
    o.addComponent<engine::Canvas>().sortOrder = sortOrder;
    return o;
  }
  engine::GameObject& image(engine::GameObject& parent, const char* name, const char* sprite, glm::vec2 size,
                            glm::vec4 color = glm::vec4(1.0f)) {
    auto& o = world.createObject(name, &parent);
    o.addComponent<engine::UiRect>().size = size;
    auto& img = o.addComponent<engine::Image>();
    img.sprite = sprite;
    img.color = color;
    return o;
  }
  // The list is new on each call but the springs belong to the fixture, so calling this repeatedly
  // moves button animation on by dt each time, without stepping the world.
  render::UiDrawList build(float dt = 1.0f / 60.0f) {
    render::UiDrawList list;
    render::buildCanvasList(world, *testing_support::shippedFont().font, springs, dt, list);
    return list;
  }
  // Screen-space bounds of quad `i`.
  static std::pair<glm::vec2, glm::vec2> bounds(const render::UiDrawList& l, std::size_t i) {
    // The start values lie far outside the screen, so the first corner replaces both. The list
    // must already hold quad i, as nothing here checks it; callers assert the vertex count first
    // or build a scene known to draw it.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (std::size_t k = 0; k < 4; ++k) {
      lo = glm::min(lo, glm::vec2(l.vertices[i * 4 + k].position));
      hi = glm::max(hi, glm::vec2(l.vertices[i * 4 + k].position));
    }
    return {lo, hi};
  }

  engine::World world;
  render::ButtonSprings springs;
};

// Presses the primary button at a screen point for one frame.
class PressAt : public engine::InputSource {
 public:
  explicit PressAt(glm::vec2 p) : p_(p) {}
  // Writes the press for frame number 1 and leaves other frames' input untouched.
  void poll(int frame, engine::InputFrame& out) override {
    if (frame == 1) out.press(p_);
  }

 private:
  glm::vec2 p_;
};

}  // namespace

TEST_F(RenderUi, canvases_draw_by_sort_order_and_their_objects_in_hierarchy_order) {
  // Top is created first but has the higher sort order, so drawing in creation order would fail
  // the checks below.
  auto& top = canvas("Top", 5);
  auto& bottom = canvas("Bottom", -1);
  image(top, "A", "rounded", {100, 100}, {1, 0, 0, 1});
  auto& b = image(bottom, "B", "circle", {100, 100}, {0, 1, 0, 1});
  image(b, "C", "ring", {50, 50}, {0, 0, 1, 1});
  auto& hidden = image(bottom, "Hidden", "circle", {10, 10});
  hidden.setActive(false);
  // D stays active itself; it must vanish because its canvas is off. With Hidden gone too, three
  // quads remain, which makes 12 vertices.
  canvas("Off").setActive(false);
  image(*world.find("Off"), "D", "circle", {10, 10});

  const auto list = build();
  ASSERT_EQ(list.vertices.size(), 12u);
  EXPECT_EQ(list.vertices[0].color, glm::vec4(0, 1, 0, 1));  // Bottom/B
  EXPECT_EQ(list.vertices[4].color, glm::vec4(0, 0, 1, 1));  // Bottom/B/C
  EXPECT_EQ(list.vertices[8].color, glm::vec4(1, 0, 0, 1));  // Top/A
  EXPECT_EQ(list.vertices[0].extra.x, static_cast<float>(render::SpriteKind::Circle));
  EXPECT_EQ(list.vertices[4].extra.x, static_cast<float>(render::SpriteKind::Ring));
  EXPECT_EQ(list.vertices[8].extra.x, static_cast<float>(render::SpriteKind::Rounded));
}

TEST_F(RenderUi, rectangles_land_where_the_layout_puts_them) {
  auto& c = canvas("Canvas");
  auto& pill = image(c, "Pill", "rounded", {200, 60});
  // Anchor and pivot are both the top middle, so the pill hangs from x = 1080 / 2 = 540 and
  // reaches 100 to either side, 440 to 640. The local y of -40 moves it down to screen y 40, and
  // its height of 60 ends it at 100.
  pill.getComponent<engine::UiRect>()->anchor = {0.5f, 1.0f};
  pill.getComponent<engine::UiRect>()->pivot = {0.5f, 1.0f};
  pill.setLocalPosition({0, -40, 0});
  const auto list = build();
  ASSERT_EQ(list.vertices.size(), 4u);
  const auto [lo, hi] = bounds(list, 0);
  EXPECT_NEAR(lo.x, 440.0f, 1e-3f);
  EXPECT_NEAR(hi.x, 640.0f, 1e-3f);
  EXPECT_NEAR(lo.y, 40.0f, 1e-3f);  // screen y runs down
  EXPECT_NEAR(hi.y, 100.0f, 1e-3f);
}

TEST_F(RenderUi, fills_cut_the_quad_or_tell_the_shader_the_share) {
  auto& c = canvas("Canvas");
  struct Case {
    engine::FillMethod method;
    float amount;
    std::size_t quads;
    glm::vec2 size;  // drawn size in pixels
    // A radial fill hands its amount to the shader here; the other methods are expected to give 2,
    // a value above any real share.
    float radial;    // params.w
  };
  // Horizontal 0.25 keeps 200 * 0.25 = 50 pixels of width. None ignores its amount, zero yields no
  // quad at all, and 3 draws the same as a full bar.
  const Case cases[] = {
      {engine::FillMethod::None, 0.3f, 1, {200, 100}, 2.0f},
      {engine::FillMethod::Horizontal, 0.25f, 1, {50, 100}, 2.0f},
      {engine::FillMethod::Vertical, 0.5f, 1, {200, 50}, 2.0f},
      {engine::FillMethod::Radial, 0.4f, 1, {200, 100}, 0.4f},
      {engine::FillMethod::Horizontal, 0.0f, 0, {0, 0}, 0.0f},
      {engine::FillMethod::Horizontal, 3.0f, 1, {200, 100}, 2.0f},
  };
  auto& bar = image(c, "Bar", "rounded", {200, 100});
  auto* img = bar.getComponent<engine::Image>();
  for (const Case& k : cases) {
    img->fillMethod = k.method;
    img->fillAmount = k.amount;
    const auto list = build();
    ASSERT_EQ(list.vertices.size(), k.quads * 4) << static_cast<int>(k.method) << " " << k.amount;
    // An empty fill has no vertex 0 to read.
    if (!k.quads) continue;
    const auto [lo, hi] = bounds(list, 0);
    EXPECT_NEAR(hi.x - lo.x, k.size.x, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, k.size.y, 1e-3f);
    EXPECT_FLOAT_EQ(list.vertices[0].params.w, k.radial);
    // The shape is clipped, not squeezed: local coordinates still span the whole rectangle.
    EXPECT_FLOAT_EQ(list.vertices[0].params.x, 100.0f);
  }
  // Horizontal fills grow from the left, vertical ones from the bottom.
  img->fillMethod = engine::FillMethod::Vertical;
  // The bar is centred on y = 960 and spans 910 to 1010. Filled from the bottom, its lower half
  // keeps the edge at 1010; filled from the top it would end at 960.
  img->fillAmount = 0.5f;
  EXPECT_NEAR(bounds(build(), 0).second.y, 1010.0f, 1e-3f);
}

TEST_F(RenderUi, a_pressed_button_squashes_and_darkens_and_a_disabled_one_is_grey) {
  auto& c = canvas("Canvas");
  auto& b = image(c, "Upgrade", "rounded", {300, 100}, {0.48f, 0.83f, 0.35f, 1.0f});
  auto& button = b.addComponent<engine::Button>();
  image(b, "Icon", "circle", {50, 50});
  world.createSubtree(b);
  const auto rest = build();
  const float restWidth = bounds(rest, 0).second.x - bounds(rest, 0).first.x;
  // Quad 1 is the icon, drawn right after its parent button.
  const float restIcon = bounds(rest, 1).second.x - bounds(rest, 1).first.x;

  // The screen's centre, which the button covers.
  PressAt press({540, 960});
  world.setInputSource(&press);
  world.step();
  ASSERT_TRUE(button.pressed());
  render::UiDrawList pressed;
  // Twenty builds of 1/60 s give the springs a third of a second to move. The world is not stepped
  // meanwhile, so the button stays pressed; the last list is the one examined.
  for (int i = 0; i < 20; ++i) pressed = build();
  const auto [lo, hi] = bounds(pressed, 0);
  EXPECT_LT(hi.x - lo.x, restWidth * 0.95f);
  EXPECT_NEAR((lo.x + hi.x) * 0.5f, 540.0f, 1e-3f);  // about its centre
  EXPECT_LT(bounds(pressed, 1).second.x - bounds(pressed, 1).first.x, restIcon);  // children too
  // Green is the strongest channel of the button's colour, so darkening shows clearly in it.
  EXPECT_LT(pressed.vertices[0].color.g, rest.vertices[0].color.g);
  // The world outlives this local input source, so the pointer is cleared before the test returns.
  world.setInputSource(nullptr);

  button.interactable = false;
  const auto grey = build();
  const glm::vec4 g = grey.vertices[0].color;
  // The button's own colour would give 0.35 + 0.48 = 0.83 here, far above the limit. Size is not
  // checked, since the springs may still be on their way back.
  EXPECT_LT(std::abs(g.r - g.g) + std::abs(g.g - g.b), 0.2f);  // nearly no hue left
}

TEST_F(RenderUi, text_outlines_widen_the_edge_and_plain_text_keeps_it) {
  auto& c = canvas("Canvas");
  auto& label = world.createObject("Label", &c);
  label.addComponent<engine::UiRect>().size = {300, 60};
  auto& text = label.addComponent<engine::Text>();
  text.text = "3/8";
  const auto plain = build();
  // Three characters make three quads, all in a single batch.
  ASSERT_EQ(plain.vertices.size(), 12u);
  ASSERT_EQ(plain.batches.size(), 1u);
  EXPECT_EQ(plain.batches[0].texture, "@font");
  // Plain text has its edge at 0.5 and a second colour of zero alpha. An outline must lower the
  // edge value yet keep it above zero, and put the outline colour in color2.
  EXPECT_FLOAT_EQ(plain.vertices[0].params.z, 0.5f);
  EXPECT_EQ(plain.vertices[0].color2.a, 0.0f);
  text.outline = true;
  const auto outlined = build();
  EXPECT_LT(outlined.vertices[0].params.z, 0.45f);
  EXPECT_GT(outlined.vertices[0].params.z, 0.0f);
  EXPECT_EQ(outlined.vertices[0].color2, text.outlineColor);
}

TEST_F(RenderUi, world_labels_face_the_camera_and_draw_farthest_first) {
  auto& near = world.createObject("Near");
  near.setLocalPosition({0, 1, 2});
  near.addComponent<engine::Text>().text = "4/10";
  auto& far = world.createObject("Far");
  far.setLocalPosition({0, 1, 20});
  far.addComponent<engine::UiRect>().size = {2.0f, 0.5f};
  far.addComponent<engine::Image>().sprite = "rounded";
  // The near label is listed first although it must draw last: it is about 12.7 units from the
  // eye, the far one about 28.5. The final number is the label's hierarchy order.
  std::vector<render::WorldLabel> labels = {
      {near.worldMatrix(), &near, near.getComponent<engine::Text>(), nullptr, 0},
      {far.worldMatrix(), &far, nullptr, far.getComponent<engine::Image>(), 1}};
  // Unit length and at right angles, so the dot products below measure world units directly.
  const glm::vec3 right(1, 0, 0), up(0, 0.6f, 0.8f);
  render::UiDrawList list;
  render::buildLabelList(labels, *testing_support::shippedFont().font, {0, 10, -7}, right, up, list);
  // One quad for the image and four for the characters of "4/10".
  ASSERT_EQ(list.vertices.size(), 4u + 16u);
  // The image (farther) comes first, spanning 2 x 0.5 world units in the camera's plane.
  const glm::vec3 a = list.vertices[0].position, b = list.vertices[2].position;
  // Vertices 0 and 2 are opposite corners, so their difference spans the full width and height.
  EXPECT_NEAR(glm::dot(b - a, right), 2.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(b - a, up), 0.5f, 1e-4f);
  EXPECT_NEAR(glm::length((a + b) * 0.5f - glm::vec3(0, 1, 20)), 0.0f, 1e-4f);
  for (std::size_t i = 4; i < list.vertices.size(); ++i) {
    const glm::vec3 d = list.vertices[i].position - glm::vec3(0, 1, 2);
    EXPECT_NEAR(glm::dot(d, glm::cross(right, up)), 0.0f, 1e-4f);  // flat in the camera plane
  }
}

TEST_F(RenderUi, the_parts_of_a_panel_facing_the_camera_draw_in_hierarchy_order_wherever_they_sit_on_it) {
  // A plane's display: the backdrop, then a gauge above its centre and a label below it, all in
  // the camera's plane. Nearer or farther from the eye by a hair, they must not swap.
  const glm::vec3 right(1, 0, 0), up(0, 0.6f, 0.8f), eye(0, 10, -7);
  const glm::vec3 centre(0, 2, 20);
  auto& panel = world.createObject("Panel");
  panel.setLocalPosition(centre);
  panel.addComponent<engine::UiRect>().size = {1.5f, 0.76f};
  panel.addComponent<engine::Image>().sprite = "rounded";
  auto& gauge = world.createObject("Gauge", &panel);
  // Moving along the camera's up also moves the gauge away from the eye, to about 28.28 against
  // the panel's 28.16. Sorting purely by distance would draw it first and let the backdrop cover
  // it.
  gauge.setLocalPosition(up * 0.2f);
  gauge.addComponent<engine::UiRect>().size = {1.0f, 0.13f};
  gauge.addComponent<engine::Image>().sprite = "rounded";
  auto& dot = world.createObject("Icon", &panel);
  dot.setLocalPosition(-up * 0.2f - right * 0.5f);
  dot.addComponent<engine::UiRect>().size = {0.1f, 0.1f};
  dot.addComponent<engine::Image>().sprite = "circle";
  auto label = [](engine::GameObject& o, std::size_t order) {
    return render::WorldLabel{o.worldMatrix(), &o, nullptr, o.getComponent<engine::Image>(), order};
  };
  // Listed in reverse, so the expected order has to come from the order field and not from the
  // input sequence.
  std::vector<render::WorldLabel> labels = {label(dot, 2), label(gauge, 1), label(panel, 0)};
  ASSERT_GT(glm::length(gauge.position() - eye), glm::length(centre - eye) + 1e-3f);  // farther than the panel
  render::UiDrawList list;
  render::buildLabelList(labels, *testing_support::shippedFont().font, eye, right, up, list);
  ASSERT_EQ(list.vertices.size(), 12u);
  auto middle = [&](std::size_t quad) { return (list.vertices[quad * 4].position + list.vertices[quad * 4 + 2].position) * 0.5f; };
  EXPECT_LT(glm::length(middle(0) - centre), 1e-4f);
  EXPECT_LT(glm::length(middle(1) - gauge.position()), 1e-4f);
  EXPECT_LT(glm::length(middle(2) - dot.position()), 1e-4f);
}

TEST_F(RenderUi, a_world_image_that_does_not_face_the_camera_lies_in_its_objects_plane) {
  auto& pad = world.createObject("Fill");
  pad.setLocalPosition({3, 0.02f, 4});
  pad.setLocalEulerAngles({90, 0, 0});  // flat on the floor, its up along +z
  pad.addComponent<engine::UiRect>().size = {1.6f, 1.6f};
  auto& image = pad.addComponent<engine::Image>();
  // The camera vectors are still passed to the builder, but the corners must follow the object's
  // own matrix.
  image.faceCamera = false;
  image.fillMethod = engine::FillMethod::Vertical;
  image.fillAmount = 0.25f;
  std::vector<render::WorldLabel> labels = {{pad.worldMatrix(), &pad, nullptr, &image, 0}};
  render::UiDrawList list;
  render::buildLabelList(labels, *testing_support::shippedFont().font, {0, 10, -7}, {1, 0, 0}, {0, 0.6f, 0.8f}, list);
  ASSERT_EQ(list.vertices.size(), 4u);
  // The pad spans z from 4 - 0.8 = 3.2 to 4.8. A quarter of 1.6 is 0.4, so the filled part should
  // run from 3.2 to 3.6.
  float nearZ = 1e9f, farZ = -1e9f;
  for (const auto& v : list.vertices) {
    EXPECT_NEAR(v.position.y, 0.02f, 1e-4f);  // on the floor, not turned to the camera
    nearZ = std::min(nearZ, v.position.z);
    farZ = std::max(farZ, v.position.z);
  }
  // A quarter filled from the near edge.
  EXPECT_NEAR(nearZ, 4 - 0.8f, 1e-4f);
  EXPECT_NEAR(farZ - nearZ, 0.4f, 1e-4f);
}

// Each batch is drawn by the build of the UI program for its sprite kind (with or without the
// radial fill): quads of one kind in a row share a batch, and a change of kind starts one.
TEST_F(RenderUi, batches_split_where_the_sprite_kind_or_the_radial_fill_changes) {
  auto& c = canvas("Canvas");
  image(c, "A", "rounded", {100, 50});
  image(c, "B", "rounded", {100, 50});
  image(c, "Coin", "coin", {40, 40});
  // Two radial circles in a row, which must share one batch.
  for (const char* name : {"Timer1", "Timer2"}) {
    auto& img = *image(c, name, "circle", {60, 60}).getComponent<engine::Image>();
    img.fillMethod = engine::FillMethod::Radial;
    img.fillAmount = 0.5f;
  }
  auto& label = world.createObject("Label", &c);
  label.addComponent<engine::UiRect>().size = {300, 60};
  label.addComponent<engine::Text>().text = "12";
  // The same kind as A and B, yet it needs a batch of its own: joining theirs would draw it before
  // the coin, timers and text that precede it.
  image(c, "Last", "rounded", {100, 50});
  const auto list = build();
  using render::SpriteKind;
  const struct {
    const char* texture;
    SpriteKind kind;
    bool radial;
    std::uint32_t quads;
  } expected[] = {
      {"", SpriteKind::Rounded, false, 2}, {"", SpriteKind::Coin, false, 1}, {"", SpriteKind::Circle, true, 2},
      {"@font", SpriteKind::Text, false, 2}, {"", SpriteKind::Rounded, false, 1},
  };
  // Fatal on a mismatch, because the loop below indexes both lists by the same i.
  ASSERT_EQ(list.batches.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& b = list.batches[i];
    EXPECT_EQ(b.texture, expected[i].texture) << i;
    EXPECT_EQ(render::UiVariant::kind(b.variant), expected[i].kind) << i;
    EXPECT_EQ(render::UiVariant::radial(b.variant), expected[i].radial) << i;
    // Six indices make up a quad, two triangles.
    EXPECT_EQ(b.indexCount / 6, expected[i].quads) << i;
    // Every quad of the batch is of its variant.
    for (std::uint32_t q = b.firstIndex; q < b.firstIndex + b.indexCount; q += 6) {
      // Goes through the index buffer to a vertex of the quad and derives the variant again from
      // that vertex, so a quad filed in the wrong batch is caught.
      EXPECT_EQ(render::UiVariant::of(list.vertices[list.indices[q]]), b.variant) << i;
    }
  }
}

TEST(UiVariant, an_unknown_kind_draws_as_text_and_text_never_fills_radially) {
  // One vertex serves all the cases; kind and fill are the fields that change. A fill of 2 means
  // not radial and 0.3 means radial, but kind 6 is text and ignores it. The values near 1e30 fit
  // no int, and converting such a float directly is undefined in C++, so the kind has to be
  // bounded before it is converted.
  render::UiVertex v;
  const struct {
    float kind, fill;
    render::SpriteKind drawnAs;
    bool radial;
  } cases[] = {
      {0, 2, render::SpriteKind::Texture, false}, {0, 0.3f, render::SpriteKind::Texture, true},
      {8, 2, render::SpriteKind::Star, false},    {6, 0.3f, render::SpriteKind::Text, false},
      {42, 0.3f, render::SpriteKind::Text, false}, {-3, 2, render::SpriteKind::Text, false},
      {1e30f, 2, render::SpriteKind::Text, false}, {-1e30f, 2, render::SpriteKind::Text, false},
  };
  for (const auto& c : cases) {
    v.extra.x = c.kind;
    v.params.w = c.fill;
    const int variant = render::UiVariant::of(v);
    // The variant must stay within 0 and kCount even for senseless kinds, and those must fall back
    // to plain text.
    EXPECT_GE(variant, 0);
    EXPECT_LT(variant, render::UiVariant::kCount);
    EXPECT_EQ(render::UiVariant::kind(variant), c.drawnAs) << c.kind;
    EXPECT_EQ(render::UiVariant::radial(variant), c.radial) << c.kind;
  }
}
