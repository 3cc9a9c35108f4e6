#include "host/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host/loop.h"
#include "host/openal_audio.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kResources = "/res";  // packed by --preload-file
constexpr const char* kSaves = "/save";     // mounted on IndexedDB by web/pre.js
constexpr int kSelectionPulseMs = 15;
// The canvas's backing store holds at most this many pixels; the browser scales it up to the
// screen. A phone at 3x would otherwise draw three million pixels a frame at half the frame rate
// for a picture that looks the same at arm's length. The HUD is laid out for the backing store,
// so it stays as sharp as the world.
constexpr double kPixelBudget = 1.5e6;
// A change reaches the browser's storage this long after it (with whatever else changed in the
// meantime, in one copy), so a tab killed without a word loses at most the last half second.
// The desktop's durable writes cost more and wait longer.
constexpr float kSaveAfterSeconds = 0.25f;

// Copies the save folder into IndexedDB (web/pre.js); calls back airport_saves_copied when done.
EM_JS(void, copySavesToBrowser, (), {
  Module.saves.copy(function(ok, why) {
    Module.ccall('airport_saves_copied', null, ['number', 'string'], [ok ? 1 : 0, why || ""]);
  });
});

// Starts a copy now, whatever copy is still under way: the page is going, and what is written
// in this task is all that will be.
EM_JS(void, copySavesBeforeLeaving, (), { Module.saves.copy(null); });

// Shows a message over the page in place of the game (no WebGL 2, a broken scene).
EM_JS(void, showFailure, (const char* text), {
  if (Module.showFailure) Module.showFailure(UTF8ToString(text));
});

// Tells the page the first frame is on screen, so it can take the loading screen away.
EM_JS(void, announceRunning, (), {
  if (Module.onGameRunning) Module.onGameRunning();
});

// The game's log is for whoever opens the console: information, not warnings.
EM_JS(void, logLine, (const char* text), { console.info(UTF8ToString(text)); });

EM_JS(int, pageAsksForDeveloperKeys, (), {
  return new URLSearchParams(location.search).has('dev') ? 1 : 0;
});

// The pixel budget the page asks for with ?pixels=N (0: the full device ratio), for
// measuring; `fallback` otherwise.
EM_JS(double, pagePixelBudget, (double fallback), {
  var asked = new URLSearchParams(location.search).get('pixels');
  var n = asked === null ? NaN : Number(asked);
  return isFinite(n) && n >= 0 ? n : fallback;
});

EM_JS(void, askForPersistentStorage, (), {
  if (Module.persistenceAsked || !navigator.storage || !navigator.storage.persist) return;
  Module.persistenceAsked = true;
  navigator.storage.persist().then(function(granted) {
    console.info('airport: the browser ' + (granted ? 'keeps' : 'may clear') + ' the saves when short of space');
  });
});

// After a lost context comes back, the extensions the GL layer enabled on it are gone.
EM_JS(void, enableContextExtensions, (int handle), {
  var context = GL.contexts[handle];
  if (!context) return;
  context.initExtensionsDone = false;
  GL.initExtensions(context);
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
  // Why the game stands still; it steps only while none holds.
  enum Hold : unsigned { Hidden = 1, Covered = 2, ContextLost = 4, Stopped = 8 };

  WebGame() = default;
  WebGame(const WebGame&) = delete;
  WebGame& operator=(const WebGame&) = delete;
  // Only a game that failed to start ends (the page keeps a running one for its lifetime): the
  // frame loop and the renderer go while their context is still there, then the context.
  ~WebGame() {
    loop_.reset();
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
  }

  bool start(const host::WorldStarter& startWorld, std::string* error) {
    storage_ = std::make_unique<engine::WebStorage>([] { copySavesToBrowser(); });
    host::PageSetup setup;
    setup.storage = storage_.get();
    setup.resourceDir = kResources;
    setup.saveDir = kSaves;
    setup.developer = pageAsksForDeveloperKeys() != 0;
    world_ = startWorld(setup, *error);
    if (!world_) return false;
    world_->log().setEcho(false);  // forwarded to the console each frame instead
    world_->prefs().setAutoFlushSeconds(kSaveAfterSeconds);
    forwardLog();
    pixelBudget_ = pagePixelBudget(kPixelBudget);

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
    if (!makeRenderer(error)) return false;

    world_->haptics().setDevice([] { emscripten_vibrate(kSelectionPulseMs); });
    host::startSound(*world_);
    loop_ = std::make_unique<host::FrameLoop>(*world_, input_, renderer_.get());
    listen();
    return true;
  }

  void frame() {
    if (holds_ & (ContextLost | Stopped)) return;  // nothing to draw with, or nothing to draw
    loop_->frame(emscripten_get_now() / 1000.0, fitCanvas());
    forwardLog();
    if (!announced_) {
      announced_ = true;
      announceRunning();
    }
  }

  void copied(bool ok, const char* why) { storage_->syncDone(ok, why ? why : ""); }

  // The page is going (closed, reloaded, navigated away) or being frozen: what is in flight is
  // saved and the copy into the browser's storage is started in this very task, since the page
  // may get no other.
  void leaving() {
    if (holds_ & Stopped) return;  // another tab plays: its saves are newer than ours
    hold(Hidden, true);
    copySavesBeforeLeaving();
  }

  // Another tab takes over: save, then never step or save again (web/index.html copies the
  // folder once more and hands over). `save` is false when the other tab has already taken
  // the game, whose saves must not be written over.
  void stop(bool save) {
    if (save) hold(Hidden, true);
    hold(Stopped, true);
    emscripten_cancel_main_loop();
  }

  void setCovered(bool covered) { hold(Covered, covered); }

  // What the browser test reads.
  std::string state() const {
    nlohmann::json out = {{"frames", world_->frameCount()},
                          {"time", world_->time()},
                          {"paused", loop_->paused()},
                          {"holds", holds_},
                          {"coins", world_->prefs().getInt("Coin", -1)},
                          {"haptic_pulses", world_->haptics().pulseCount()},
                          {"haptics_on", world_->haptics().enabled()},
                          {"screen", {world_->screenSize().x, world_->screenSize().y}},
                          {"renderers_made", renderersMade_},
                          {"saves_dirty", world_->prefs().dirty()},
                          {"saves_settled", storage_->settled()},
                          {"audio", {{"context", host::audioContextState()},
                                     {"sound_on", world_->audio().enabled(engine::AudioBus::Effects)},
                                     {"music_on", world_->audio().enabled(engine::AudioBus::Music)},
                                     {"voices", world_->audio().voicesInUse()}}}};
    for (const engine::GameObject* player : findWithKind("PlayerMove")) {
      const glm::vec3 p = player->position();
      out["player"] = {p.x, p.y, p.z};
    }
    out["pads"] = nlohmann::json::array();  // the unlock zones on show, to walk to
    for (const engine::GameObject* zone : findWithKind("NewTrigger")) {
      const glm::vec3 p = zone->position();
      out["pads"].push_back({p.x, p.z});
    }
    return out.dump();
  }

 private:
  void hold(Hold why, bool on) {
    const unsigned before = holds_;
    holds_ = on ? holds_ | why : holds_ & ~why;
    if (!loop_ || (before == 0) == (holds_ == 0)) return;
    if (holds_) loop_->pause();
    else loop_->resume();
  }

  bool makeRenderer(std::string* error) {
    if (!render::gl::load(emscripten_webgl_get_proc_address, error)) return false;
    renderer_ = render::Renderer::create(world_->resources().dir(), false, error);
    if (!renderer_) return false;
    ++renderersMade_;
    return true;
  }

  void forwardLog() {
    const auto& lines = world_->log().lines();
    if (forwarded_ > lines.size()) forwarded_ = 0;  // the log was cleared
    for (; forwarded_ < lines.size(); ++forwarded_) logLine(lines[forwarded_].c_str());
  }

  // The active objects with a component of `kind`, in scene order.
  std::vector<const engine::GameObject*> findWithKind(std::string_view kind) const {
    std::vector<const engine::GameObject*> found, stack;
    for (std::size_t i = world_->rootCount(); i-- > 0;) stack.push_back(world_->root(i));
    while (!stack.empty()) {
      const engine::GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      for (const auto& c : o->components()) {
        const auto* info = world_->registry().kindOf(*c);
        if (info && info->name == kind) found.push_back(o);
      }
      for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
    }
    return found;
  }

  // The canvas's backing store follows its size on the page at the device's pixel ratio, within
  // the pixel budget.
  glm::ivec2 fitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    cssW = std::max(cssW, 1.0);
    cssH = std::max(cssH, 1.0);
    const double ratio = emscripten_get_device_pixel_ratio();
    const bool capped = pixelBudget_ > 0 && cssW * cssH * ratio * ratio > pixelBudget_;
    const double scale = capped ? std::sqrt(pixelBudget_ / (cssW * cssH)) : ratio;
    const auto side = [&](double css) {
      return std::max(1, static_cast<int>(capped ? std::floor(css * scale) : std::lround(css * scale)));
    };
    const glm::ivec2 want(side(cssW), side(cssH));
    if (want != size_) {
      emscripten_set_canvas_element_size(kCanvas, want.x, want.y);
      size_ = want;
    }
    scale_ = glm::vec2(size_) / glm::vec2(static_cast<float>(cssW), static_cast<float>(cssH));
    return size_;
  }

  // Page points (CSS pixels from the canvas's corner) to drawable pixels.
  glm::vec2 toPixels(long x, long y) const { return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * scale_; }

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
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, onContextRestored);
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
    // No scrolling, no zooming, no mouse events made up from the touch. A cancel cannot be
    // prevented (the browser has already taken the touch), so it is not asked to be.
    return type != EMSCRIPTEN_EVENT_TOUCHCANCEL;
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
    static_cast<WebGame*>(self)->hold(Hidden, e->hidden);
    return EM_FALSE;
  }

  // Phones take the GPU from a page in the background. Every GL object is gone with the
  // context, so the renderer goes too (its deletes are no-ops on a lost context); the game
  // waits, and gets a new renderer when the context comes back. Preventing the default is
  // what makes the browser offer it back.
  static EM_BOOL onContextLost(int, const void*, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    game.hold(ContextLost, true);
    game.loop_->setRenderer(nullptr);
    game.renderer_.reset();
    emscripten_log(EM_LOG_INFO, "airport: the page lost its WebGL context; waiting for it to come back");
    return EM_TRUE;
  }

  static EM_BOOL onContextRestored(int, const void*, void* self) {
    auto& game = *static_cast<WebGame*>(self);
    emscripten_webgl_make_context_current(game.context_);
    enableContextExtensions(game.context_);
    std::string error;
    if (!game.makeRenderer(&error)) {
      emscripten_log(EM_LOG_ERROR, "airport: %s", error.c_str());
      showFailure(error.c_str());
      return EM_TRUE;
    }
    game.loop_->setRenderer(game.renderer_.get());
    game.size_ = {0, 0};  // the new context's drawing buffer takes the canvas size again
    game.hold(ContextLost, false);
    emscripten_log(EM_LOG_INFO, "airport: the WebGL context is back; everything drawn anew");
    return EM_TRUE;
  }

  std::unique_ptr<engine::WebStorage> storage_;
  std::unique_ptr<engine::World> world_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  std::unique_ptr<render::Renderer> renderer_;
  host::LiveInput input_;
  std::unique_ptr<host::FrameLoop> loop_;
  glm::ivec2 size_{0, 0};
  glm::vec2 scale_{1.0f};
  double pixelBudget_ = kPixelBudget;
  unsigned holds_ = 0;
  int renderersMade_ = 0;
  std::size_t forwarded_ = 0;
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

EMSCRIPTEN_KEEPALIVE void airport_leaving() {
  if (game) game->leaving();
}

EMSCRIPTEN_KEEPALIVE void airport_stop(int save) {
  if (game) game->stop(save != 0);
}

EMSCRIPTEN_KEEPALIVE void airport_cover(int covered) {
  if (game) game->setCovered(covered != 0);
}

// The game's state as JSON, for the browser test; the text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* airport_state() {
  static std::string text;
  text = game ? game->state() : "{}";
  return text.c_str();
}

}  // extern "C"

namespace host {

int runPage(const WorldStarter& start) {
  auto starting = std::make_unique<WebGame>();
  std::string error;
  if (!starting->start(start, &error)) {
    // Gone with whatever it had made (the world, the GL context's renderer): the page shows
    // the failure and nothing of the game runs on.
    emscripten_log(EM_LOG_ERROR, "airport: %s", error.c_str());
    showFailure(error.c_str());
    return 1;
  }
  game = starting.release();
  emscripten_set_main_loop_arg([](void* g) { static_cast<WebGame*>(g)->frame(); }, game, 0, 0);
  return 0;
}

void keepSavesForGood() { askForPersistentStorage(); }

}  // namespace host
