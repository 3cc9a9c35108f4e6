// The UI model: canvases, rectangles, text labels, images and buttons, and the queries the game
// asks of them (is the pointer over the UI, where is a screen point on a canvas). Nothing here
// draws; the renderer reads these components. A text or image outside any canvas is a
// world-space label, sized in world units.
//
// Canvas units: origin at the canvas centre, x right, y up. The canvas scales its reference
// resolution to the screen, matching width or height by `match` (0 = width, 1 = height).
#pragma once

#include <map>

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  float match = 0.5f;
  int sortOrder = 0;
};

// A rectangle placed inside its parent's rectangle: the anchor is a point of the parent's rect
// (0..1 each way), the object's local x/y are the offset from it, the pivot is the point of
// this rect that sits there.
class UiRect : public Component {
 public:
  glm::vec2 size{100.0f, 100.0f};
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
};

enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  std::string text;
  float fontSize = 36.0f;  // canvas units, or world units for a world-space label
  glm::vec4 color{1.0f};
  TextAlign align = TextAlign::Center;
  bool outline = false;    // a dark outline, for labels over the world
  glm::vec4 outlineColor{0.1f, 0.12f, 0.18f, 0.85f};
  bool raycastTarget = false;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

class Image : public Component {
 public:
  std::string sprite;  // a built-in shape ("rounded", "circle", "ring", "coin", ...) or resources/textures/<name>.png
  glm::vec4 color{1.0f};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;
  // Outside a canvas: a billboard facing the camera, or, when false, lying in its object's
  // local XY plane (a fill painted on the floor).
  bool faceCamera = true;
  bool raycastTarget = true;
  float cornerRadius = 0.5f;  // for "rounded": share of the shorter side's half
  // A rim around a "rounded" or "circle" sprite, `outlineWidth` wide in the image's own units
  // (canvas units, or world units for a label): it keeps a light pill readable on a light floor.
  glm::vec4 outlineColor{0.1f, 0.12f, 0.18f, 1.0f};
  float outlineWidth = 0.0f;
};

class Button : public Component {
 public:
  bool interactable = true;
  // Level-data click actions: "Path/To/Object:Operation", calling an operation the object's
  // components registered by name.
  std::vector<std::string> calls;
  std::string clickSound = "ui_tap";  // played on every click; empty: none

  void addClickAction(std::function<void()> action) { clickActions_.push_back(std::move(action)); }
  void click();
  bool pressed() const { return pressed_; }

 private:
  friend class Ui;
  std::vector<std::function<void()>> clickActions_;
  bool pressed_ = false;
};

// Binds a toggle's on/off mark to the haptics service's own setting: the mark shows the saved
// setting when the toggle is first shown, and from then on the setting follows the mark, however
// the mark is flipped (checked after every frame's updates, so it also works while paused).
class HapticsToggle : public Component {
 public:
  Ref<GameObject> mark;

  void onCreate() override;
  void onLateFrame() override;
};

struct CanvasRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  glm::vec2 size() const { return max - min; }
};

class Ui {
 public:
  explicit Ui(World& world) : world_(world) {}

  // The canvas an object belongs to (its nearest ancestor with a Canvas), or null.
  static Canvas* canvasOf(const GameObject& object);
  // Screen pixels (origin top-left, y down) per canvas unit.
  float scaleFactor(const Canvas& canvas) const;
  glm::vec2 canvasSize(const Canvas& canvas) const;
  glm::vec2 screenToCanvas(const Canvas& canvas, glm::vec2 screen) const;
  glm::vec2 canvasToScreen(const Canvas& canvas, glm::vec2 point) const;
  // The rectangle of a UI object in its canvas's units (an object with no UiRect is a point).
  CanvasRect rectOf(const GameObject& object) const;

  // Whether a screen point lies on an active raycast-target image or text of any canvas.
  bool isOverUi(glm::vec2 screen) const;
  bool isPointerOverUi() const;
  // The same test for one finger of the touch screen.
  bool isFingerOverUi(int fingerId) const;

  // Called by the main loop at the start of every frame: button presses and clicks. The mouse
  // presses with the primary press; every finger presses on its own, so a second finger taps
  // a button while the first walks. A click is a press and a release on the same button; a
  // canceled touch clicks nothing.
  void beginFrame();

 private:
  // The button that a press at this point reaches, or null when the topmost element there is not
  // part of one.
  Button* buttonAt(glm::vec2 screen) const;
  void press(Ref<Button>& slot, glm::vec2 at);
  void release(Ref<Button>& slot, glm::vec2 at, bool clicks);

  World& world_;
  Ref<Button> pressedButton_;                // by the mouse
  std::map<int, Ref<Button>> fingerButtons_;  // every finger down, and what it pressed
};

}  // namespace engine
