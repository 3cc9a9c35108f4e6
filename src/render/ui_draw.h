// Turns the UI model into textured quads: every active canvas (by sort order) with its images,
// texts and particles in hierarchy order, and the world-space labels as camera-facing
// billboards. Sprite shapes ("rounded", "circle", "ring", "coin", "arrow", "glow", "star") are
// drawn as distance functions in the UI shader, so they stay crisp at any size; other sprite
// names are PNG textures. Buttons squash and darken while pressed (a springy presentation-only
// effect) and grey out when not interactable. CPU only: the renderer uploads the list.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"
#include "platform/world.h"
#include "render/font.h"
#include "render/scene.h"

namespace render {

enum class SpriteKind { Texture = 0, Rounded = 1, Circle = 2, Ring = 3, Coin = 4, Arrow = 5, Text = 6, Glow = 7, Star = 8 };

// Sprite names the shader draws itself; anything else (including "") is a texture name.
SpriteKind spriteKindOf(const std::string& sprite);

struct UiVertex {
  glm::vec3 position{0.0f};  // screen pixels (y down) on a canvas, world units for labels
  glm::vec2 uv{0.0f};
  glm::vec2 local{0.0f};   // from the sprite's centre, y up, in the same units as halfSize
  glm::vec4 color{1.0f};
  glm::vec4 color2{0.0f};  // text outline colour
  glm::vec4 params{0.0f};  // half size xy, corner radius (sprites) or outline edge (text) z, radial fill w
  glm::vec2 extra{0.0f};   // sprite kind, unused
};

// Which build of the UI program draws a quad: one per sprite kind, with or without the radial
// fill. A GPU that runs a shader's branches side by side (as a software one does) pays for
// every kind's code on every pixel of a program that holds them all.
struct UiVariant {
  static constexpr int kKinds = 9;  // SpriteKind's values; anything else draws as text
  static constexpr int kCount = kKinds * 2;
  static int of(const UiVertex& v);
  static SpriteKind kind(int variant) { return static_cast<SpriteKind>(variant / 2); }
  static bool radial(int variant) { return variant % 2 != 0; }
};

struct UiBatch {
  std::string texture;  // "" white, "@font" the font atlas, else a texture name
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  int variant = 0;  // UiVariant::of its quads
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiBatch> batches;
  void clear();
  void quad(const std::string& texture, const UiVertex (&corners)[4]);  // counter-clockwise
};

// Per-button press animation kept across frames.
class ButtonSprings {
 public:
  void beginFrame();
  // 0 = at rest, 1 = fully pressed; springs toward the button's state.
  float squash(const engine::Button& button, float dt);

 private:
  struct State {
    float value = 0.0f, velocity = 0.0f;
    bool seen = false;
  };
  std::unordered_map<const engine::Button*, State> states_;
};

// Every active top-level canvas and what it holds, in screen pixels of world.screenSize().
void buildCanvasList(engine::World& world, const Font& font, ButtonSprings& springs, float dt, UiDrawList& out);

// How world labels fade where the HUD's top band (the coin pill and the level text) lies over
// them, so a price or a plane's count never reads through the pill.
struct LabelFade {
  glm::mat4 viewProj{1.0f};
  float band = 0.14f;   // of the screen's height, from the top
  float ramp = 0.05f;   // below it, the label comes back to full strength
  float under = 0.2f;   // what is left of a label in the band
  float strength(const glm::vec3& at) const;
};

// World labels as billboards along the camera's right and up axes (world units), farthest
// first so nearer labels draw over farther ones; faded under the HUD's band with `fade`.
void buildLabelList(const std::vector<WorldLabel>& labels, const Font& font, glm::vec3 cameraPosition,
                    glm::vec3 cameraRight, glm::vec3 cameraUp, UiDrawList& out, const LabelFade* fade = nullptr);

}  // namespace render
