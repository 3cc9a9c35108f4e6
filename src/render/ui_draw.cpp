#include "render/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "render/particle_quads.h"

namespace render {

namespace {

// Maps 2D layout units (x right, y up) to output positions.
struct Frame {
  // The lengths of `right` and `up` carry the scale: a canvas frame uses its scale factor, with
  // `up` negated for y-down pixels, while labels use unit axes and sizes scaled beforehand.
  glm::vec3 origin{0.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 at(glm::vec2 p) const { return origin + right * p.x + up * p.y; }
};

// What a pressed or disabled button does to everything drawn under it.
struct Effect {
  glm::vec2 center{0.0f};
  float scale = 1.0f;
  float darken = 0.0f;
  bool grey = false;
};

struct Placement {
  Frame frame;
  const std::vector<Effect>* effects = nullptr;
  glm::vec2 pivot{0.0f};  // rotation centre, layout units
  float angle = 0.0f;     // radians, counter-clockwise
  float alpha = 1.0f;     // a world label fading under the HUD's top band
};

// Rotates about the pivot first, then applies the effects from the innermost button outwards, so a
// nested button shrinks about its own centre before the outer one pulls it in. With centre 100 and
// scale 0.92, a corner at 150 lands on 146.
glm::vec2 place(const Placement& p, glm::vec2 v) {
  if (p.angle != 0.0f) {
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    const glm::vec2 d = v - p.pivot;
    v = p.pivot + glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y);
  }
  if (p.effects) {
    for (auto it = p.effects->rbegin(); it != p.effects->rend(); ++it) v = it->center + (v - it->center) * it->scale;
  }
  return v;
}

glm::vec4 tint(const Placement& p, glm::vec4 c) {
  c.a *= p.alpha;
  if (!p.effects) return c;
  for (const Effect& e : *p.effects) {
    if (e.grey) {
      const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(l), 0.75f) * 0.85f, c.a * 0.9f);
    }
    c = glm::vec4(glm::vec3(c) * (1.0f - 0.18f * e.darken), c.a);
  }
  return c;
}

// The rim behind a sprite: the same shape grown by `width` on every side.
void emitOutline(UiDrawList& out, const Placement& where, SpriteKind kind, glm::vec2 center, glm::vec2 half,
                 float corner, float width, glm::vec4 color) {
  if (color.a <= 0.002f) return;
  const glm::vec2 h = half + glm::vec2(width);
  const glm::vec2 corners[4] = {center - h, {center.x + h.x, center.y - h.y}, center + h, {center.x - h.x, center.y + h.y}};
  UiVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].position = where.frame.at(place(where, corners[i]));
    v[i].local = corners[i] - center;
    v[i].color = color;
    // The corner radius grows with the half size, so the rim keeps its thickness around the
    // corners: radius 4 and width 2 give 6.
    v[i].params = {h, corner + width, 2.0f};
    v[i].extra = {static_cast<float>(kind), 0.0f};
  }
  out.quad(std::string(), v);
}

void emitImage(UiDrawList& out, const Placement& where, const engine::Image& image, glm::vec2 min, glm::vec2 max,
               glm::vec4 color) {
  const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  // An empty gauge emits nothing, but an image without a fill method ignores fillAmount and still
  // draws at 0.
  if (image.fillMethod != engine::FillMethod::None && fill <= 0.0f) return;
  if (color.a <= 0.002f) return;
  const SpriteKind kind = spriteKindOf(image.sprite);
  const glm::vec2 size = max - min;
  if (std::abs(size.x) < 1e-6f || std::abs(size.y) < 1e-6f) return;
  const glm::vec2 center = (min + max) * 0.5f;
  const glm::vec2 half = glm::abs(size) * 0.5f;

  // Linear fills cut the quad (the shape is clipped, not squeezed); radial fills cut in the shader.
  glm::vec2 uvMin(0.0f, 1.0f), uvMax(1.0f, 0.0f);  // image rows run top to bottom
  glm::vec2 qMin = min, qMax = max;
  // The cut keeps the min edge in place and moves the uv by the same share: a horizontal fill of
  // 0.25 over x 0 to 200 ends at x 50 and u 0.25. `center` and `half` still describe the whole
  // rectangle.
  if (image.fillMethod == engine::FillMethod::Horizontal) {
    qMax.x = min.x + size.x * fill;
    uvMax.x = fill;
  } else if (image.fillMethod == engine::FillMethod::Vertical) {
    qMax.y = min.y + size.y * fill;
    // v is 1 at the bottom, so a fill of 0.25 ends at v 0.75.
    uvMax.y = 1.0f - fill;
  }
  // Radius and ring width are shares of the shorter half side, so they cannot outgrow the shape:
  // in an 80 x 40 image minHalf is 20, and a cornerRadius of 0.5 gives 10.
  const float minHalf = std::min(half.x, half.y);
  float third = 0.0f;
  switch (kind) {
    case SpriteKind::Rounded: third = std::clamp(image.cornerRadius, 0.0f, 1.0f) * minHalf; break;
    case SpriteKind::Ring: third = 0.16f * minHalf; break;
    default: break;
  }
  // A real fill is clamped to 1, so 2.0 can mark an image without a radial cut.
  const float radial = image.fillMethod == engine::FillMethod::Radial ? fill : 2.0f;
  // Shapes the shader draws all use the empty name, so neighbours of different kinds can share a
  // batch.
  const std::string texture = kind == SpriteKind::Texture ? image.sprite : std::string();
  const glm::vec4 c = tint(where, color);
  // Emitted before the image so that it lies behind it. The outline's alpha is multiplied by the
  // image's, which makes both fade together.
  if (image.outlineWidth > 0.0f && image.fillMethod == engine::FillMethod::None &&
      (kind == SpriteKind::Rounded || kind == SpriteKind::Circle)) {
    emitOutline(out, where, kind, center, half, third, image.outlineWidth, tint(where, image.outlineColor * glm::vec4(1, 1, 1, color.a)));
  }

  const glm::vec2 corners[4] = {{qMin.x, qMin.y}, {qMax.x, qMin.y}, {qMax.x, qMax.y}, {qMin.x, qMax.y}};
  const glm::vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
  UiVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].position = where.frame.at(place(where, corners[i]));
    v[i].uv = uvs[i];
    // Measured from the centre of the uncut rectangle and before any rotation or squash, so the
    // shape stays the same while the quad is cut, turned or shrunk.
    v[i].local = corners[i] - center;
    v[i].color = c;
    v[i].params = {half, third, radial};
    v[i].extra = {static_cast<float>(kind), 0.0f};
  }
  out.quad(texture, v);
}

// Text sized `size` layout units, placed in [min, max] by its alignment, centred vertically.
void emitText(UiDrawList& out, const Placement& where, const Font& font, const engine::Text& text, glm::vec2 min,
              glm::vec2 max, float size) {
  if (text.text.empty() || size <= 0.0f) return;
  const glm::vec4 color = tint(where, text.color);
  if (color.a <= 0.002f) return;
  const TextLayout layout = font.layout(text.text, size, text.align);
  // The glyph quads are offsets from this anchor, which has to match the alignment passed to the
  // layout.
  const float x = text.align == engine::TextAlign::Left    ? min.x
                  : text.align == engine::TextAlign::Right ? max.x
                                                           : (min.x + max.x) * 0.5f;
  const glm::vec2 origin(x, (min.y + max.y) * 0.5f);
  // The outline is about a twelfth of the size wide, inside the atlas's distance margin.
  float edge = 0.5f;
  glm::vec4 outline(0.0f);
  if (text.outline) {
    // The rim width, 1.7 units at size 20, is converted to atlas texels and then to distance
    // values before it lowers the threshold. Text without an outline keeps 0.5.
    edge = 0.5f - 0.085f * size * font.texelsPerUnit(size) * font.distancePerTexel();
    outline = tint(where, text.outlineColor);
  }
  for (const GlyphQuad& g : layout.quads) {
    const glm::vec2 corners[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
    const glm::vec2 uvs[4] = {{g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, {g.uvMin.x, g.uvMin.y}};
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) {
      v[i].position = where.frame.at(place(where, origin + corners[i]));
      v[i].uv = uvs[i];
      v[i].color = color;
      v[i].color2 = outline;
      v[i].params = {0.0f, 0.0f, edge, 2.0f};
      v[i].extra = {static_cast<float>(SpriteKind::Text), 0.0f};
    }
    // Not a texture name to look up: UiPainter binds the font atlas for it.
    out.quad("@font", v);
  }
}

// The turn about the view axis of a UI object relative to its canvas.
float canvasAngle(const engine::GameObject& o, const engine::GameObject& canvas) {
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  // Each parent multiplies on the left, and the walk stops before the canvas, whose own rotation
  // is left out. A 15 degree child in a 30 degree parent gives 45, returned in radians.
  for (const engine::GameObject* p = &o; p && p != &canvas; p = p->parent()) q = p->localRotation() * q;
  const glm::vec3 x = q * glm::vec3(1, 0, 0);
  return std::atan2(x.y, x.x);
}

// Depth-first walk that emits an object before its children, so children draw on top. `frame`,
// `canvas` and `canvasObject` belong to the canvas being drawn, and `effects` holds the buttons
// enclosing the current object; whoever changes them must put them back before returning.
struct CanvasBuilder {
  engine::World& world;
  const Font& font;
  ButtonSprings& springs;
  float dt;
  UiDrawList& out;
  const engine::Canvas* canvas = nullptr;
  const engine::GameObject* canvasObject = nullptr;
  Frame frame;
  std::vector<Effect> effects;

  void visit(const engine::GameObject& o) {
    if (!o.activeSelf()) return;
    const engine::CanvasRect rect = world.ui().rectOf(o);
    std::size_t pushed = 0;
    // Pushed before the object's own image and text are emitted, so the button itself squashes
    // along with its children.
    if (const auto* button = o.getComponent<engine::Button>()) {
      Effect e;
      e.center = rect.center();
      const float s = springs.squash(*button, dt);
      // The spring can overshoot, and the scale follows it to show the bounce, while the darkening
      // is clamped: s = -0.1 gives scale 1.008 and no darkening.
      e.scale = 1.0f - 0.08f * s;
      e.darken = std::clamp(s, 0.0f, 1.0f);
      e.grey = !button->interactable;
      effects.push_back(e);
      pushed = 1;
    }
    Placement where{frame, &effects, rect.min + rect.size() * pivotOf(o), 0.0f};
    if (o.getComponent<engine::Image>() || o.getComponent<engine::Text>()) where.angle = canvasAngle(o, *canvasObject);
    if (const auto* image = o.getComponent<engine::Image>()) emitImage(out, where, *image, rect.min, rect.max, image->color);
    if (const auto* text = o.getComponent<engine::Text>()) {
      emitText(out, where, font, *text, rect.min, rect.max, text->fontSize * o.localScale().y);
    }
    if (const auto* emitter = o.getComponent<engine::ParticleEmitter>(); emitter && emitter->liveCount() > 0) {
      // The zero third column drops any offset in z, keeping particles in the canvas plane. They
      // get the frame but not `effects`.
      appendParticles(*emitter, {frame.at(rect.center()), glm::mat3(frame.right, frame.up, glm::vec3(0.0f)), frame.right, frame.up}, out);
    }
    visitChildren(o);
    // Popped only after the children, which must still see this button's effect.
    effects.resize(effects.size() - pushed);
  }

  void visitChildren(const engine::GameObject& o) {
    for (std::size_t i = 0; i < o.childCount(); ++i) {
      const engine::GameObject& child = *o.child(i);
      // A nested canvas draws in place, with its own scaling.
      if (const auto* nested = child.getComponent<engine::Canvas>()) {
        if (child.activeSelf()) drawCanvas(*nested);
        continue;
      }
      visit(child);
    }
  }

  static glm::vec2 pivotOf(const engine::GameObject& o) {
    const auto* r = o.getComponent<engine::UiRect>();
    return r ? r->pivot : glm::vec2(0.5f);
  }

  // Saves and restores the canvas state because visitChildren calls this for nested canvases, and
  // the siblings that follow must continue in the outer frame.
  void drawCanvas(const engine::Canvas& c) {
    const engine::Canvas* savedCanvas = canvas;
    const engine::GameObject* savedObject = canvasObject;
    const Frame savedFrame = frame;
    canvas = &c;
    canvasObject = &c.gameObject();
    const float sf = world.ui().scaleFactor(c);
    const glm::vec2 half = glm::vec2(world.screenSize()) * 0.5f;
    // Layout (0, 0) is the screen centre and y is flipped: at 1920 x 1080 with scale factor 2,
    // (10, 20) becomes pixel (980, 500).
    frame = {{half.x, half.y, 0.0f}, {sf, 0.0f, 0.0f}, {0.0f, -sf, 0.0f}};
    visitChildren(c.gameObject());
    canvas = savedCanvas;
    canvasObject = savedObject;
    frame = savedFrame;
  }
};

// Collects only the outermost active canvases. Descending into one that was found would draw its
// nested canvases twice, as visitChildren already reaches them.
void findCanvases(const engine::GameObject& o, std::vector<const engine::Canvas*>& out) {
  if (!o.activeSelf()) return;
  if (const auto* c = o.getComponent<engine::Canvas>()) {
    out.push_back(c);
    return;  // nested canvases draw with their parent
  }
  for (std::size_t i = 0; i < o.childCount(); ++i) findCanvases(*o.child(i), out);
}

}  // namespace

// Matches exactly, including case. No name gives SpriteKind::Text, which emitText sets itself.
SpriteKind spriteKindOf(const std::string& sprite) {
  if (sprite == "rounded") return SpriteKind::Rounded;
  if (sprite == "circle") return SpriteKind::Circle;
  if (sprite == "ring") return SpriteKind::Ring;
  if (sprite == "coin") return SpriteKind::Coin;
  if (sprite == "arrow") return SpriteKind::Arrow;
  if (sprite == "glow") return SpriteKind::Glow;
  if (sprite == "star") return SpriteKind::Star;
  return SpriteKind::Texture;
}

void UiDrawList::clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
}

int UiVariant::of(const UiVertex& v) {
  // Compared as a float first: a value out of int's range must not be converted.
  const float k = v.extra.x + 0.5f;
  const int known = k >= 0.0f && k < static_cast<float>(kKinds) ? static_cast<int>(k) : static_cast<int>(SpriteKind::Text);
  // Text never fills radially (its w is 2, as on every sprite drawn whole).
  const bool radial = known != static_cast<int>(SpriteKind::Text) && v.params.w < 1.0f;
  return known * 2 + (radial ? 1 : 0);
}

void UiDrawList::quad(const std::string& texture, const UiVertex (&corners)[4]) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), std::begin(corners), std::end(corners));
  const int variant = UiVariant::of(corners[0]);
  if (batches.empty() || batches.back().texture != texture || batches.back().variant != variant) {
    batches.push_back({texture, static_cast<std::uint32_t>(indices.size()), 0, variant});
  }
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  batches.back().indexCount += 6;
}

// Call once per frame, before any squash. Drops the springs nobody asked for since the previous
// call, so entries for buttons no longer drawn do not pile up; a button that returns later starts
// from rest.
void ButtonSprings::beginFrame() {
  for (auto it = states_.begin(); it != states_.end();) {
    if (!it->second.seen) {
      it = states_.erase(it);
    } else {
      it->second.seen = false;
      ++it;
    }
  }
}

float ButtonSprings::squash(const engine::Button& button, float dt) {
  State& s = states_[&button];
  // Further calls in the same frame return the value without advancing the spring again.
  if (s.seen) return s.value;
  s.seen = true;
  // A lightly damped spring: a quick press, a small bounce on release.
  const float target = button.pressed() ? 1.0f : 0.0f;
  // Critical damping at this stiffness would be 2 * sqrt(420), about 41, so 22 lets the value
  // overshoot.
  constexpr float kStiffness = 420.0f, kDamping = 22.0f;
  // The cap keeps a long frame from blowing up the stiff spring: each of the two steps is at most
  // 0.025 s. Velocity is updated before value, which is steadier than the reverse. A first pressed
  // frame of 0.016 s reaches about 0.075.
  dt = std::clamp(dt, 0.0f, 0.05f);
  for (int i = 0; i < 2; ++i) {
    const float h = dt * 0.5f;
    s.velocity += (kStiffness * (target - s.value) - kDamping * s.velocity) * h;
    s.value += s.velocity * h;
  }
  return s.value;
}

void buildCanvasList(engine::World& world, const Font& font, ButtonSprings& springs, float dt, UiDrawList& out) {
  springs.beginFrame();
  std::vector<const engine::Canvas*> canvases;
  for (std::size_t i = 0; i < world.rootCount(); ++i) findCanvases(*world.root(i), canvases);
  // Stable, so canvases with equal sortOrder keep their order in the scene.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortOrder < b->sortOrder; });
  CanvasBuilder builder{world, font, springs, dt, out, nullptr, nullptr, Frame{}, {}};
  for (const engine::Canvas* c : canvases) builder.drawCanvas(*c);
}

float LabelFade::strength(const glm::vec3& at) const {
  const glm::vec4 clip = viewProj * glm::vec4(at, 1.0f);
  if (clip.w <= 1e-6f) return 1.0f;
  const float fromTop = (1.0f - clip.y / clip.w) * 0.5f;  // 0 at the top of the screen, 1 at the bottom
  const float t = std::clamp((fromTop - band) / ramp, 0.0f, 1.0f);
  return under + (1.0f - under) * t;
}

void buildLabelList(const std::vector<WorldLabel>& labels, const Font& font, glm::vec3 cameraPosition,
                    glm::vec3 cameraRight, glm::vec3 cameraUp, UiDrawList& out, const LabelFade* fade) {
  // Depth along the view, not distance: the parts of a panel that faces the camera (its
  // background, a gauge on it, a label) lie at one depth and draw in hierarchy order, however
  // far from the panel's centre they sit. A panel is a tree of objects with a UiRect: all of it
  // sorts at its root's depth, so a parent scaled unevenly (a plane squashed as it leaves) that
  // pushes a label a little behind its backdrop cannot send it under the backdrop.
  const glm::vec3 forward = glm::cross(cameraRight, cameraUp);
  const bool hasForward = glm::dot(forward, forward) > 1e-12f;
  const glm::vec3 ahead = hasForward ? glm::normalize(forward) : glm::vec3(0.0f);
  struct Entry {
    float depth;
    const WorldLabel* label;
    float alpha;
  };
  std::vector<Entry> order;
  order.reserve(labels.size());
  for (const WorldLabel& l : labels) {
    glm::vec3 at(l.world[3]);
    const engine::GameObject* root = l.object;
    while (root && root->parent() && root->parent()->getComponent<engine::UiRect>()) root = root->parent();
    if (root && root != l.object) at = root->position();
    const glm::vec3 to = at - cameraPosition;
    // A panel fades as one, by where its root lands on screen.
    order.push_back({hasForward ? glm::dot(to, ahead) : glm::length(to), &l, fade ? fade->strength(at) : 1.0f});
  }
  std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    // Farthest first; the parts of one panel keep hierarchy order.
    if (std::abs(a.depth - b.depth) > 1e-3f) return a.depth > b.depth;
    return a.label->order < b.label->order;
  });
  for (const Entry& e : order) {
    const WorldLabel* label = e.label;
    const glm::mat4& m = label->world;
    const glm::vec2 scale(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])));
    const bool flat = label->image && !label->image->faceCamera;
    const glm::vec3 right = flat ? glm::normalize(glm::vec3(m[0])) : cameraRight;
    const glm::vec3 up = flat ? glm::normalize(glm::vec3(m[1])) : cameraUp;
    Placement where{{glm::vec3(m[3]), right, up}, nullptr, glm::vec2(0.0f), 0.0f, e.alpha};
    const auto* r = label->object->getComponent<engine::UiRect>();
    if (label->image) {
      const glm::vec2 size = (r ? r->size : glm::vec2(1.0f)) * scale;
      const glm::vec2 min = -(r ? r->pivot : glm::vec2(0.5f)) * size;
      emitImage(out, where, *label->image, min, min + size, label->image->color);
    } else if (label->text) {
      const glm::vec2 size = (r ? r->size : glm::vec2(0.0f)) * scale;
      const glm::vec2 min = -(r ? r->pivot : glm::vec2(0.5f)) * size;
      emitText(out, where, font, *label->text, min, min + size, label->text->fontSize * scale.y);
    }
  }
}

}  // namespace render
