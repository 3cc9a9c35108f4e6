// The desktop host: an SDL2 window with an OpenGL ES 3.0 context (desktop 3.3 core as a
// fallback) whose events feed the frame loop, which steps the world with measured frame time
// and draws it. The app shell is the only caller; game code never sees this.
#pragma once

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/world.h"
#include "render/renderer.h"

namespace host {

struct WindowOptions {
  glm::ivec2 size{540, 960};  // portrait 9:16 by default, resizable
  bool fullscreen = false;
  bool vsync = true;
  render::Quality quality = render::Quality::Auto;
  long long frames = 0;              // 0: run until the window is closed
  std::filesystem::path screenshot;  // when set: save the last frame (frames) as PNG and exit
  // Recorded input (an --input script) replayed before the window's own events each frame; the
  // window takes over the world's input source, so a script must come in here.
  engine::InputSource* recorded = nullptr;
  // Seconds of game time per frame; 0 steps by the measured frame time. A replayed script wants
  // a fixed frame, so that it plays as it does headless however slowly the window draws.
  float fixedFrame = 0.0f;
  // Make the game's sounds and play them on the system's sound device (the game; tests and
  // --mute stay silent).
  bool sound = false;
  // Asked before each frame: true ends the run as closing the window does (the app's stop
  // signals: the terminal hung up, TERM, INT).
  std::function<bool()> stopped;
};

// Why no window can open here (no display, or one that cannot be reached), or empty. Cheap to
// ask again; a game checks it before it starts, so that a run that cannot show anything writes
// nothing.
std::string displayProblem();

// Opens the window and runs the world in it. Mouse button 0 is the primary press; touches come
// as touches with small finger ids (SDL's mouse events synthesised from touches are dropped);
// keys by name. Keeps world.setScreenSize() equal to the drawable size. Returns the process
// exit code: 0 when closed or done, 1 when the screenshot could not be written, 2 when there is
// no display or no usable GL context (with one line on stderr).
int runWindow(engine::World& world, const WindowOptions& options);

// The same window, driven one frame at a time (benchmarks, tests).
class Window {
 public:
  // Null with `error` set when there is no display or no GL context.
  static std::unique_ptr<Window> open(engine::World& world, const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles pending events, steps the world by the measured frame time (or `fixedDt` when
  // positive), draws and presents. False once the window has been closed or its frames are done.
  bool frame(float fixedDt = 0.0f);
  glm::ivec2 drawableSize() const;
  // "OpenGL ES 3.0 ..." or "OpenGL 3.3 core ...": what the context turned out to be.
  const std::string& contextDescription() const;
  // 0, or 1 when the screenshot of the last frame could not be written.
  int exitCode() const;
  // What the next frame is drawn at (see render::Quality).
  render::Level level() const;
  // What the last frame drew.
  const render::Renderer::Stats& renderStats() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
