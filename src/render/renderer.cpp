/*
 * Runs the whole frame: each draw times the last one for the quality governor, gathers the scene,
 * lets the post pass choose a target, clears it, then plans and draws the world and the HUD. Impl
 * owns the passes along with the textures, meshes, instance stream and font they share, and the
 * public Renderer methods forward to it. The governor's level decides three things that must agree
 * within a frame: the target, the sun shadow variant and whether labels are drawn before or after
 * the scale-up. Nothing may be drawn before init has succeeded, which create ensures by returning
 * null otherwise.
 */
#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "render/batches.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/gl.h"
#include "render/hud_pass.h"
#include "render/label_pass.h"
#include "render/particles_pass.h"
#include "render/post_pass.h"
#include "render/scene.h"
#include "render/shadow_pass.h"
#include "render/textures.h"
#include "render/ui_painter.h"
#include "render/world_pass.h"

namespace render {

namespace {

// AIRPORT_PASS_TIMES=1: each pass waits for the GPU to finish (glFinish) and its time is kept;
// every 120 frames the medians go to stderr. For profiling only: the waits cost frames.
struct PassTimer {
  // Read once at construction. Being set is enough: even a value of 0 turns the timer on.
  bool on = std::getenv("AIRPORT_PASS_TIMES") != nullptr;
  std::chrono::steady_clock::time_point last;
  // The names are kept as bare pointers, so mark must be given string literals or text that
  // outlives the timer.
  std::vector<std::pair<const char*, std::vector<float>>> passes;
  std::size_t at = 0;
  int frames = 0;
  void begin() {
    if (!on) return;
    // Drains work queued earlier, so it is not charged to the first pass.
    gl::Finish();
    last = std::chrono::steady_clock::now();
    at = 0;
  }
  void mark(const char* name) {
    if (!on) return;
    gl::Finish();
    const auto now = std::chrono::steady_clock::now();
    if (at == passes.size()) passes.push_back({name, {}});
    passes[at++].second.push_back(std::chrono::duration<float, std::milli>(now - last).count());
    last = now;
  }
  void end(const FrameStats& stats) {
    if (!on || ++frames % 120 != 0) return;
    std::string line = "pass times (ms):";
    float total = 0.0f;
    for (auto& [name, times] : passes) {
      // Partial sort that puts the median in place: of 120 times, the one at index 60. The sum
      // printed is the sum of these medians, not the median of whole frames, while the counts come
      // from the last frame alone.
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      const float m = times[times.size() / 2];
      total += m;
      char text[64];
      std::snprintf(text, sizeof text, " %s %.2f", name, static_cast<double>(m));
      line += text;
      times.clear();
    }
    std::fprintf(stderr, "%s (sum %.2f); last frame: %d draw calls, %d meshes, %d triangles lit, %d in shadow maps\n",
                 line.c_str(), static_cast<double>(total), stats.drawCalls, stats.meshInstances, stats.triangles,
                 stats.shadowTriangles);
  }
};

}  // namespace

// Members are initialised in declaration order, whatever the constructor's list says:
// modelProblems must stay above models, whose loading is handed it, and instances and models above
// meshes, which is built from both.
struct Renderer::Impl {
  Impl(const std::filesystem::path& resources, bool desktopGl)
      : desktop(desktopGl), textures(resources), models(loadModels(resources, modelProblems)),
        meshes(instances, models), post(desktopGl) {}

  bool desktop;
  // What the passes share: textures, the meshes and the instance stream.
  TextureCache textures;
  InstanceStream instances;
  std::vector<std::string> modelProblems;  // model files that could not be read, logged with the first frame
  ModelTable models;
  MeshSet meshes;
  // Empty until init loads it. draw dereferences it unchecked.
  std::optional<Font> font;
  UiPainter painter;

  ShadowPass shadows;
  WorldPass lit;
  ParticlePass particles;
  LabelPass labels;
  HudPass hud;
  PostPass post;

  Poser poser;
  // Holds raw pointers into the world, refilled by each draw; not to be read between frames.
  SceneView scene;
  Frame frame;
  QualityGovernor quality;
  // The lean sun shadows of every level but the multisampled one: the half-size map read with
  // one filtered tap.
  bool leanShadows = false, leanUnavailable = false;
  // Starts at the clock's epoch, so the first measured time is meaningless; it falls in the
  // governor's warm-up frames, which are discarded.
  std::chrono::steady_clock::time_point lastFrame;
  glm::ivec2 lastDrawable{0};
  PassTimer timer;
  bool saidNoCamera = false, saidNoLight = false;  // each said once until it changes

  bool init(const std::filesystem::path& resourceDir, const std::filesystem::path& cacheDir, std::string* error) {
    std::string why;
    if (!shadows.init(desktop, error)) return false;
    // Starts with the full programs, matching leanShadows = false. The default governor starts at
    // Plain, so the first draw already switches to the lean ones.
    if (!lit.build(desktop, false, &why)) return fail(error, why);
    font = Font::load(Font::defaultPath(resourceDir), &why, cacheDir);
    if (!font) return fail(error, why);
    return painter.init(*font, desktop, error);
  }

  static bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
  }

  // A GPU that cannot build the lean programs keeps the full ones (said once).
  void setLeanShadows(engine::World& world, bool on) {
    std::string why;
    if (!lit.build(desktop, on, &why)) {
      world.log().write("renderer: " + why + "; keeping the full sun shadows");
      // leanShadows is still false after a failed switch to lean, so draw now wants what it has
      // and does not retry the build every frame.
      leanUnavailable = true;
      if (on && !lit.build(desktop, false, &why)) world.log().write("renderer: " + why);
      return;
    }
    leanShadows = on;
    shadows.setSunSize(on ? ShadowPass::kSunSize / 2 : ShadowPass::kSunSize);
  }

  // Measures from one draw's start to the next, so time spent outside the renderer counts too. It
  // runs before the target is chosen, so a level change applies to the frame about to be drawn.
  void watchFrameTime(engine::World& world) {
    const auto now = std::chrono::steady_clock::now();
    const float seconds = std::chrono::duration<float>(now - lastFrame).count();
    lastFrame = now;
    if (auto change = quality.frame(seconds)) world.log().write(*change);
  }

  void draw(engine::World& world, glm::ivec2 drawable, float dt, Stats& stats) {
    stats = {};
    // A window of zero size still gets valid target and viewport sizes.
    drawable = glm::max(drawable, glm::ivec2(1));
    watchFrameTime(world);
    timer.begin();
    for (const std::string& problem : modelProblems) world.log().write("renderer: " + problem + "; not drawn");
    modelProblems.clear();
    gatherScene(world, poser, dt, scene);

    // Must come before the level is read below: a GPU that cannot make the target steps the
    // quality down here. It can also leave framebuffer 0 bound, hence the bind further down.
    frame.target = post.target(world, drawable, quality, frame.size);
    // Fixed for the rest of the frame: should the scale-up fail and reset the quality, the labels
    // held back for it are still drawn.
    const bool scaled = frame.target != 0 && quality.level() == Level::Scaled;
    const bool lean = quality.level() != Level::Multisampled && !leanUnavailable;
    if (lean != leanShadows) setLeanShadows(world, lean);
    gl::BindFramebuffer(GL_FRAMEBUFFER, frame.target);
    gl::Viewport(0, 0, frame.size.x, frame.size.y);
    const engine::Camera* cam = scene.camera;
    frame.clear = cam ? cam->clearColor : glm::vec4(0.62f, 0.80f, 0.93f, 1.0f);
    // glClear obeys the write masks, so a mask left off by an earlier pass would keep old pixels
    // or depth.
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    gl::ClearColor(frame.clear.r, frame.clear.g, frame.clear.b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    timer.mark("gather+clear");

    if (!cam && !saidNoCamera) world.log().write("renderer: no active camera in the scene; drawing only the canvases");
    saidNoCamera = !cam;
    if (cam) {
      if (!scene.light && !saidNoLight) world.log().write("renderer: no Light in the scene; lighting with a default sun");
      saidNoLight = !scene.light;
      // Takes the sun map's size, so it must follow setLeanShadows, which may have changed it.
      planFrame(scene, *cam, shadows.sunSize(), textures, meshes, world, instances, frame, stats);
      timer.mark("plan");
      shadows.draw(frame, instances, meshes, stats);
      timer.mark("shadows");
      lit.draw(frame, scene.light, instances, meshes, textures, shadows.sunMap(), shadows.sunSize(),
               shadows.groundMap(), stats);
      timer.mark("lit");
      particles.draw(frame, scene, painter, textures, world, stats);
      // Unscaled, the labels share the target that holds the world's depth.
      if (!scaled) labels.draw(frame, scene, *font, painter, textures, world, stats);
      lit.drawOnTop(frame, instances, meshes, textures, shadows.sunMap(), shadows.groundMap(), stats);
      gl::FrontFace(GL_CCW);
      timer.mark("labels");
    }
    // Acts only on a scaled target and leaves the window bound at full size, so the HUD lands
    // there. A multisampled target stays bound, takes the HUD too and is resolved by afterHud.
    post.afterWorld(world, frame.target, drawable, quality);
    timer.mark("upscale");
    if (cam && scaled) {
      // World text over the scaled-up world at the window's own resolution, so it stays sharp
      // however small the world is drawn. The window has no depth of the world: the labels go
      // over everything in it.
      gl::Disable(GL_DEPTH_TEST);
      labels.draw(frame, scene, *font, painter, textures, world, stats);
    }
    hud.draw(world, *font, painter, textures, dt, stats);
    timer.mark("hud");
    post.afterHud(world, frame.target, drawable, quality);
    timer.mark("resolve");
    timer.end(stats);
  }
};

std::unique_ptr<Renderer> Renderer::create(const std::filesystem::path& resourceDir, bool desktopGl, std::string* error,
                                           const std::filesystem::path& cacheDir) {
  auto impl = std::make_unique<Impl>(resourceDir, desktopGl);
  if (!impl->init(resourceDir, cacheDir, error)) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting Impl needs its complete type.
Renderer::~Renderer() = default;

void Renderer::draw(engine::World& world, glm::ivec2 drawable, float dt) {
  impl_->lastDrawable = drawable;
  impl_->draw(world, drawable, dt, stats_);
}

// The new governor forgets all measurements and that multisampling was ruled out, so High tries it
// again. leanUnavailable lives in Impl and stays.
void Renderer::setQuality(Quality quality) { impl_->quality = QualityGovernor(quality); }

Level Renderer::level() const { return impl_->quality.level(); }

// Call between draw and the buffer swap, after which the back buffer's content is undefined.
bool Renderer::capture(const std::filesystem::path& png, std::string* error) const {
  const glm::ivec2 size = impl_->lastDrawable;
  if (size.x <= 0 || size.y <= 0) {
    if (error) *error = "nothing drawn yet";
    return false;
  }
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * size.y * 4);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  // The loop below expects rows without padding: at an alignment of 8, a 3-pixel row of 12 bytes
  // would take 16.
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL rows run bottom to top; PNG rows top to bottom. The alpha channel is dropped: the
  // screen is opaque.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.x) * size.y * 3);
  for (int y = 0; y < size.y; ++y) {
    const std::uint8_t* src = &rgba[static_cast<std::size_t>(size.y - 1 - y) * size.x * 4];
    std::uint8_t* dst = &rgb[static_cast<std::size_t>(y) * size.x * 3];
    for (int x = 0; x < size.x; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return writePng(png, size.x, size.y, rgb, error);
}

}  // namespace render
