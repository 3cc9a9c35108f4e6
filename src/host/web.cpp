// The web host: the game as a page's program, built with emscripten. The page (web/index.html)
// holds a full-screen canvas; this file makes a WebGL 2 context on it, turns the browser's
// touch, mouse, keyboard and visibility events into the frame loop's input and pauses, drives
// the loop from the browser's animation frames, plays haptic pulses as vibrations, and keeps the
// saves in a folder that web/pre.js mounted on IndexedDB before main() runs.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/game_start.h"
#include "host/loop.h"
#include "host/openal_audio.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/storage.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kResources = "/res";  // packed by --preload-file
constexpr const char* kSaves = "/save";     // mounted on IndexedDB by web/pre.js
constexpr int kSelectionPulseMs = 15;

// Copies the save folder into IndexedDB; calls back airport_saves_copied when done. Never
// while the saves an earlier visit kept could not be read (web/pre.js): that would replace them.
EM_JS(void, copySavesToBrowser, (), {
  function done(ok, why) { Module.ccall('airport_saves_copied', null, ['number', 'string'], [ok, why]); }
  if (Module.savesUnreadable) {
    setTimeout(function() { done(0, 'the saves kept by this browser could not be read: ' + Module.savesUnreadable); });
    return;
  }
  FS.syncfs(false, function(err) { done(err ? 0 : 1, err ? String(err.message || err.code || err) : ""); });
});

// Shows a message over the page in place of the game (no WebGL 2, a broken scene).
EM_JS(void, showFailure, (const char* text), {
  if (Module.showFailure) Module.showFailure(UTF8ToString(text));
});

// Tells the page the first frame is on screen, so it can take the loading screen away.
EM_JS(void, announceRunning, (), {
  if (Module.onGameRunning) Module.onGameRunning();
});

// Our key names (see engine::canonicalKeyName) for the browser's KeyboardEvent.key; empty for
// keys the game has no name for.
std::string keyName(std::string_view key) {
  struct Named {
    std::string_view browser, ours;
  };
  static constexpr Named named[] = {{" ", "Space"},      {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
                                    {"ArrowUp", "Up"},   {"ArrowDown", "Down"}, {"-", "Minus"},
                                    {"=", "Equals"},     {",", "Comma"},        {".", "Period"},
                                    {"/", "Slash"},      {"Esc", "Escape"}};
  for (const auto& n : named) {
    if (key == n.browser) return std::string(n.ours);
  }
  return engine::canonicalKeyName(key).value_or("");
}

class WebGame {
 public:
  bool start(std::string* error) {
    storage_ = std::make_unique<engine::WebStorage>([] { copySavesToBrowser(); });
    app::GameConfig config;
    config.headless = false;  // the log goes to the browser's console
    config.resourceDir = kResources;
    config.dataDir = kSaves;
    config.storage = storage_.get();
    world_ = app::startGame(config, *error);
    if (!world_) return false;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.antialias = EM_FALSE;  // the renderer multisamples offscreen when frames are fast enough
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context_ <= 0) {
      *error = "this browser cannot draw the game: it has no WebGL 2";
      return false;
    }
    emscripten_webgl_make_context_current(context_);
    if (!render::gl::load(emscripten_webgl_get_proc_address, error)) return false;
    renderer_ = render::Renderer::create(world_->resources().dir(), false, error);
    if (!renderer_) return false;

    world_->haptics().setDevice([] { emscripten_vibrate(kSelectionPulseMs); });
    host::startSound(*world_);
    loop_ = std::make_unique<host::FrameLoop>(*world_, input_, renderer_.get());
    listen();
    return true;
  }

  void frame() {
    loop_->frame(emscripten_get_now() / 1000.0, fitCanvas());
    if (!announced_) {
      announced_ = true;
      announceRunning();
    }
  }

  void copied(bool ok, const char* why) { storage_->syncDone(ok, why ? why : ""); }

  // What the browser test reads: frames, coins, haptic pulses, whether the saves are in the
  // browser's storage, and where the player stands.
  std::string state() const {
    nlohmann::json out = {{"frames", world_->frameCount()},
                          {"time", world_->time()},
                          {"paused", loop_->paused()},
                          {"coins", world_->prefs().getInt("Coin", -1)},
                          {"haptic_pulses", world_->haptics().pulseCount()},
                          {"haptics_on", world_->haptics().enabled()},
                          {"screen", {world_->screenSize().x, world_->screenSize().y}},
                          {"saves_dirty", world_->prefs().dirty()},
                          {"saves_settled", storage_->settled()},
                          {"audio", {{"context", host::audioContextState()},
                                     {"sound_on", world_->audio().enabled(engine::AudioBus::Effects)},
                                     {"music_on", world_->audio().enabled(engine::AudioBus::Music)},
                                     {"voices", world_->audio().voicesInUse()}}}};
    if (const engine::GameObject* player = findWithKind("PlayerMove")) {
      const glm::vec3 p = player->position();
      out["player"] = {p.x, p.y, p.z};
    }
    return out.dump();
  }

 private:
  const engine::GameObject* findWithKind(std::string_view kind) const {
    std::vector<const engine::GameObject*> stack;
    for (std::size_t i = world_->rootCount(); i-- > 0;) stack.push_back(world_->root(i));
    while (!stack.empty()) {
      const engine::GameObject* o = stack.back();
      stack.pop_back();
      for (const auto& c : o->components()) {
        const auto* info = world_->registry().kindOf(*c);
        if (info && info->name == kind) return o;
      }
      for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
    return nullptr;
  }

  // The canvas's backing store follows its size on the page at the device's pixel ratio.
  glm::ivec2 fitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    ratio_ = emscripten_get_device_pixel_ratio();
    const glm::ivec2 want(std::max(1, static_cast<int>(std::lround(cssW * ratio_))),
                          std::max(1, static_cast<int>(std::lround(cssH * ratio_))));
    if (want != size_) {
      emscripten_set_canvas_element_size(kCanvas, want.x, want.y);
      size_ = want;
    }
    return size_;
  }

  // Page points (CSS pixels from the canvas's corner) to drawable pixels.
  glm::vec2 toPixels(long x, long y) const {
    return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * static_cast<float>(ratio_);
  }

  void listen() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_mouseleave_callback(kCanvas, this, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
  }

  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    const auto phase = type == EMSCRIPTEN_EVENT_TOUCHSTART ? engine::Touch::Phase::Began
                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? engine::Touch::Phase::Moved
                       : type == EMSCRIPTEN_EVENT_TOUCHEND  ? engine::Touch::Phase::Ended
                                                            : engine::Touch::Phase::Canceled;
    const bool ends = phase == engine::Touch::Phase::Ended || phase == engine::Touch::Phase::Canceled;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const int finger = game.input_.finger(t.identifier, phase == engine::Touch::Phase::Began);
      if (finger < 0) continue;
      game.input_.pending().touch(finger, phase, game.toPixels(t.targetX, t.targetY));
      if (ends) game.input_.releaseFinger(t.identifier);
    }
    return EM_TRUE;  // no scrolling, no zooming, no mouse events made up from the touch
  }

  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    const glm::vec2 p = game.toPixels(e->targetX, e->targetY);
    engine::InputFrame& pending = game.input_.pending();
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button != 0) return EM_FALSE;
        game.mouseDown_ = true;
        pending.press(p);
        break;
      case EMSCRIPTEN_EVENT_MOUSEUP:
      case EMSCRIPTEN_EVENT_MOUSELEAVE:  // a release outside the canvas would never arrive
        if (!game.mouseDown_ || (type == EMSCRIPTEN_EVENT_MOUSEUP && e->button != 0)) return EM_FALSE;
        game.mouseDown_ = false;
        pending.release(p);
        break;
      default: pending.move(p); break;
    }
    return EM_TRUE;
  }

  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    if (e->repeat) return EM_FALSE;
    const std::string name = keyName(e->key);
    if (name.empty()) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) game.input_.pending().keyDown(name);
    else game.input_.pending().keyUp(name);
    return EM_FALSE;  // the browser's own shortcuts keep working
  }

  // A phone user switches apps and the browser may end the tab without another word: the
  // world is suspended and the saves copied while the page can still run.
  static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    if (e->hidden) game.loop_->pause();
    else game.loop_->resume();
    return EM_FALSE;
  }

  std::unique_ptr<engine::WebStorage> storage_;
  std::unique_ptr<engine::World> world_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  std::unique_ptr<render::Renderer> renderer_;
  host::LiveInput input_;
  std::unique_ptr<host::FrameLoop> loop_;
  glm::ivec2 size_{0, 0};
  double ratio_ = 1.0;
  bool mouseDown_ = false;
  bool announced_ = false;
};

// The page lives as long as its tab; so does the game.
WebGame* game = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void airport_saves_copied(int ok, const char* why) {
  if (game) game->copied(ok != 0, why);
}

// The game's state as JSON, for the browser test; the text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* airport_state() {
  static std::string text;
  text = game ? game->state() : "{}";
  return text.c_str();
}

}  // extern "C"

int main() {
  auto* starting = new WebGame;
  std::string error;
  if (!starting->start(&error)) {
    emscripten_log(EM_LOG_ERROR, "airport: %s", error.c_str());
    showFailure(error.c_str());
    return 1;
  }
  game = starting;
  emscripten_set_main_loop_arg([](void* g) { static_cast<WebGame*>(g)->frame(); }, game, 0, 0);
  return 0;
}
