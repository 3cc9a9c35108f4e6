/*
 * Opens an SDL window with a GL context, turns SDL's events into the game's input and drives the
 * frame loop until the window closes or the run is done. Window is a thin shell over Impl, which
 * owns the window, context, renderer, input and loop; open() must succeed before anything else is
 * called. Each frame pumps events into the pending input, checks for the end, lets the loop step
 * and draw, then swaps buffers. runWindow() repeats that and suspends the world at the end.
 */
#include "host/desktop.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL.h>

#include <cstdlib>
#include <iostream>

#include "host/loop.h"
#include "host/openal_audio.h"
#include "platform/resources.h"
#include "render/gl.h"
#include "render/renderer.h"

namespace host {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Tied to a scope, so leak tracking is switched on again however the scope is left; the two calls
// must stay paired.
struct LeakCheckPause {
  LeakCheckPause() { __lsan_disable(); }
  ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {};
#endif


// Our key names (see engine::canonicalKeyName) for SDL's key codes; empty for keys the game
// has no name for.
std::string keyName(SDL_Keycode key) {
  // SDL's codes for letters, digits and F1 to F12 run in sequence, so the offset gives the name:
  // SDLK_c is 2 past SDLK_a and becomes "C", SDLK_F5 becomes "F5".
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9) return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_ESCAPE: return "Escape";
    case SDLK_SPACE: return "Space";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_TAB: return "Tab";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_DELETE: return "Delete";
    case SDLK_INSERT: return "Insert";
    case SDLK_HOME: return "Home";
    case SDLK_END: return "End";
    case SDLK_PAGEUP: return "PageUp";
    case SDLK_PAGEDOWN: return "PageDown";
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return "Shift";
    case SDLK_LCTRL:
    case SDLK_RCTRL: return "Control";
    case SDLK_LALT:
    case SDLK_RALT: return "Alt";
    case SDLK_MINUS: return "Minus";
    case SDLK_EQUALS: return "Equals";
    case SDLK_COMMA: return "Comma";
    case SDLK_PERIOD: return "Period";
    case SDLK_SLASH: return "Slash";
    default: return {};
  }
}

}  // namespace

struct Window::Impl {
  explicit Impl(engine::World& w) : world(w) {}

  engine::World& world;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  std::unique_ptr<render::Renderer> renderer;
  std::unique_ptr<LiveInput> input;
  std::unique_ptr<FrameLoop> loop;
  bool closed = false;
  bool fixedFrames = false;  // the run ends after a given number of frames
  std::string description;

  // Also cleans up after an open() that failed halfway, hence the test on each handle. The order
  // is the reverse of creation: the loop goes first because it holds a reference to the input and
  // a plain pointer to the renderer.
  ~Impl() {
    loop.reset();
    renderer.reset();  // its GL objects go while the context is still current
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Needs a non-null `error`, which Window::open supplies. On failure, what was already started is
  // left to the destructor.
  bool open(const WindowOptions& options, std::string* error) {
    if (auto problem = displayProblem(); !problem.empty()) {
      *error = problem;
      return false;
    }
    // A touch arrives once, as touch events; the mouse never pretends to be a finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("no display available (") + SDL_GetError() + "); use --headless";
      return false;
    }
    // Set only after a successful start, so the destructor's quit matches exactly one start.
    videoStarted = true;

    // The window's framebuffer is never multisampled: the renderer multisamples offscreen
    // when the quality allows.
    std::string lastError;
    // OpenGL ES 3.0 is tried first, then desktop 3.3 core. SDL reads these attributes when it
    // creates the window, so each attempt needs a new window, and the reset keeps one attempt's
    // settings out of the next.
    for (const bool es : {true, false}) {
      SDL_GL_ResetAttributes();
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
      SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
      Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
      if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      const glm::ivec2 size = glm::max(options.size, glm::ivec2(64));
      window = SDL_CreateWindow("airport", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
      if (!window) {
        lastError = SDL_GetError();
        continue;
      }
      context = SDL_GL_CreateContext(window);
      if (!context) {
        lastError = SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        continue;
      }
      std::string why;
      if (!render::gl::load(SDL_GL_GetProcAddress, &why)) {
        lastError = why;
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        // Both handles must be null again: the destructor would otherwise free them twice, and the
        // test after the loop takes a non-null window for success.
        context = nullptr;
        window = nullptr;
        continue;
      }
      const auto* version = reinterpret_cast<const char*>(render::gl::GetString(GL_VERSION));
      const auto* name = reinterpret_cast<const char*>(render::gl::GetString(GL_RENDERER));
      description = std::string(version ? version : "?") + " on " + (name ? name : "?");
      const auto& data = world.config().dataDir;
      // An empty data directory is passed on as it is, because adding "cache" to it would name a
      // folder relative to the working directory.
      renderer = render::Renderer::create(world.resources().dir(), !es, &why, data.empty() ? data : data / "cache");
      if (renderer) {
        renderer->setQuality(options.quality);
        break;
      }
      lastError = why;
      SDL_GL_DeleteContext(context);
      SDL_DestroyWindow(window);
      context = nullptr;
      window = nullptr;
    }
    // Null only when both attempts failed; lastError then holds the reason of the second one,
    // desktop 3.3.
    if (!window) {
      *error = "no OpenGL ES 3.0 or OpenGL 3.3 context (" + lastError + "); use --headless";
      return false;
    }
    // The swap interval belongs to the current context, so it can be set only now that one exists.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    fixedFrames = options.frames > 0;
    input = std::make_unique<LiveInput>(options.recorded);
    // Made after the input and the renderer, since it keeps hold of both. It takes over the
    // world's input source from here on.
    loop = std::make_unique<FrameLoop>(world, *input, renderer.get(), LoopOptions{options.frames, options.screenshot});
    world.setScreenSize(drawableSize());
    if (options.sound) startSound(world);
    return true;
  }

  // At least 1 by 1, even when SDL reports 0 for a side.
  glm::ivec2 drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }

  // Window points to drawable pixels (they differ on high-density screens).
  glm::vec2 toPixels(float x, float y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    const glm::vec2 d(drawableSize());
    // A 540 by 960 window with a 1080 by 1920 drawable turns the point (100, 200) into the pixel
    // (200, 400). The max avoids a division by zero.
    return {x * d.x / std::max(ww, 1), y * d.y / std::max(wh, 1)};
  }

  void pumpEvents() {
    // The loop's next poll empties this frame, so events wait here until the world steps.
    engine::InputFrame& pending = input->pending();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        // Only noted here: the queue is still drained, and frame() acts on it afterwards.
        case SDL_QUIT: closed = true; break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: loop->pause(); break;
        case SDL_APP_DIDENTERFOREGROUND: loop->resume(); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            loop->pause();
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A run of a fixed number of frames (tests, screenshots) is nobody's game: it plays
            // on when another window takes the focus, and only saves.
            if (fixedFrames) world.suspend();
            else loop->pause();
          } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            loop->resume();
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          // Mouse events that SDL makes out of touches are skipped, as the finger events below
          // already bring them.
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            pending.press(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            pending.release(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          }
          break;
        case SDL_MOUSEMOTION:
          // Only a drag moves the press: a mouse merely passing over the window (as it does when
          // the window opens under it) must not move a press it is not holding, such as a
          // replayed script's.
          if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK) != 0) {
            pending.move(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          // SDL gives finger positions as fractions of the window, not points, so they scale
          // straight to pixels: (0.5, 0.25) on 1080 by 1920 is (540, 480).
          const glm::vec2 p = glm::vec2(e.tfinger.x, e.tfinger.y) * glm::vec2(drawableSize());
          // Only a finger going down gets a new id. A move or an end of an unknown finger gives -1
          // and is dropped.
          const int id = input->finger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
          if (id < 0) break;
          const auto phase = e.type == SDL_FINGERDOWN   ? engine::Touch::Phase::Began
                             : e.type == SDL_FINGERUP ? engine::Touch::Phase::Ended
                                                      : engine::Touch::Phase::Moved;
          pending.touch(id, phase, p);
          // Freed only after the end was recorded under this id; the next finger down may reuse
          // it.
          if (e.type == SDL_FINGERUP) input->releaseFinger(e.tfinger.fingerId);
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          // A held key counts as one press, so the system's auto-repeat is dropped.
          if (e.key.repeat) break;
          const std::string name = keyName(e.key.keysym.sym);
          if (name.empty()) break;
          if (e.type == SDL_KEYDOWN) pending.keyDown(name);
          else pending.keyUp(name);
          break;
        }
        default: break;
      }
    }
  }

  bool frame(float fixedDt) {
    // With a null event SDL leaves what arrived in the queue for pumpEvents(). The wait lasts at
    // most 100 ms, so a paused window is still redrawn about ten times a second.
    if (loop->paused()) SDL_WaitEventTimeout(nullptr, 100);  // nothing steps: no need to spin
    pumpEvents();
    // Tested after the events, so a close request ends the run without one more step.
    if (closed || loop->done()) return false;
    const double now =
        static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    loop->frame(now, drawableSize(), fixedDt);
    SDL_GL_SwapWindow(window);
    return true;
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete: the unique_ptr cannot delete it from the header alone.
Window::~Window() = default;

std::string displayProblem() {
#if defined(__linux__)
  // Any one of these variables being set is enough to go on, so a driver chosen by SDL_VIDEODRIVER
  // needs no display server.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return "no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless";
#endif
  // Started once here and left running (SDL counts the starts), so the window's own start
  // finds it ready.
  static const std::string problem = [] {
    // Runs once per process, and its result is kept: a failure here is reported again by every
    // later call without a new try.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return std::string();
    return std::string("no display available (") + SDL_GetError() + "); use --headless";
  }();
  return problem;
}

// Collects the reason in a local string, so callers may pass a null `error`. When opening fails,
// the Impl goes out of scope and releases whatever it had created.
std::unique_ptr<Window> Window::open(engine::World& world, const WindowOptions& options, std::string* error) {
  auto impl = std::make_unique<Impl>(world);
  std::string why;
  bool opened = false;
  {
    // The system's display and GL driver libraries keep one-off allocations for the life of
    // the process; leak checks of sanitizer builds are about our code, not theirs.
    [[maybe_unused]] LeakCheckPause pause;
    opened = impl->open(options, &why);
  }
  if (!opened) {
    if (error) *error = why;
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// These calls use the loop, window and renderer unchecked; that holds because open() hands out a
// Window only after all of them exist.
bool Window::frame(float fixedDt) { return impl_->frame(fixedDt); }
glm::ivec2 Window::drawableSize() const { return impl_->drawableSize(); }
const std::string& Window::contextDescription() const { return impl_->description; }
int Window::exitCode() const { return impl_->loop->exitCode(); }
render::Level Window::level() const { return impl_->renderer->level(); }

const render::Renderer::Stats& Window::renderStats() const { return impl_->renderer->stats(); }

int runWindow(engine::World& world, const WindowOptions& options) {
  std::string error;
  auto window = Window::open(world, options, &error);
  if (!window) {
    std::cerr << "airport: " << error << "\n";
    return 2;
  }
  // `stopped` may be empty, so it is tested before it is called. It is asked ahead of each frame,
  // so a stop that is already set draws nothing.
  while (!(options.stopped && options.stopped()) && window->frame(options.fixedFrame)) {
  }
  // Reached by every way out of the loop, so a stop signal saves the game just as closing the
  // window does.
  world.suspend();
  return window->exitCode();
}

}  // namespace host
