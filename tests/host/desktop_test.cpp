// Windowed runs of the gallery scene: they need a display (run under Xvfb in CI) and skip
// without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/animator.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/images.h"
#include "render/models.h"
#include "app/modules.h"
#include "host/desktop.h"

namespace {

bool haveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

std::filesystem::path galleryPath() {
  return std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources" / "scenes" / "gallery.json";
}

struct Pixel {
  int r, g, b;
};

Pixel at(const render::Image8& img, int x, int y) {
  const auto* p = &img.rgba[static_cast<std::size_t>((y * img.width + x) * 4)];
  return {p[0], p[1], p[2]};
}

bool isGold(Pixel p) { return p.r > 200 && p.g > 150 && p.g < 225 && p.b < 120; }

}  // namespace

TEST(DesktopWindow, gallery_screenshot_shows_the_scene_and_the_coin_pill) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  engine::World world;
  app::registerGameKinds(world.registry());  // the gallery places the game's templates
  const auto issues = world.resources().loadScene(galleryPath());
  ASSERT_TRUE(issues.empty()) << issues.front().format();
  // Poses the level data cannot ask for: a walking player, a carrying worker, a working passenger.
  auto* player = world.find("Player/Model")->getComponent<engine::Animator>();
  player->setBool("Walk", true);
  player->setFloat("Speed", 1.0f);
  world.find("Worker/Model")->getComponent<engine::Animator>()->setBool("Hand", true);
  world.find("Passenger/Models/Roller")->getComponent<engine::Animator>()->setBool("Cut", true);

  const auto shot = std::filesystem::path(testing::TempDir()) / "airport_gallery.png";
  std::filesystem::remove(shot);
  host::WindowOptions options;
  options.frames = 5;
  options.screenshot = shot;
  ASSERT_EQ(host::runWindow(world, options), 0);
  EXPECT_EQ(world.frameCount(), 5);

  std::string error;
  const auto img = render::loadImage(shot, &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width, world.screenSize().x);
  EXPECT_EQ(img->height, world.screenSize().y);

  // Many colours (lit shapes, shadows, text), not a cleared screen.
  std::set<int> colours;
  for (int y = 0; y < img->height; y += 3) {
    for (int x = 0; x < img->width; x += 3) {
      const Pixel p = at(*img, x, y);
      colours.insert((p.r / 16) << 8 | (p.g / 16) << 4 | (p.b / 16));
    }
  }
  EXPECT_GT(colours.size(), 60u);

  // The coin icon of the pill: gold in the top-centre band.
  int gold = 0;
  for (int y = 0; y < img->height / 12; ++y) {
    for (int x = img->width * 3 / 8; x < img->width * 5 / 8; ++x) gold += isGold(at(*img, x, y));
  }
  EXPECT_GT(gold, 50);
}

// The gallery's Models shows every model of resources/models in a cell of its own. Drawn with
// and without them, each model's on-screen box must change: a model that fails to build, faces
// away, is culled wrongly or lost from the gallery leaves its box as bare floor.
TEST(DesktopWindow, the_gallery_draws_every_model_in_its_cell) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  const auto resources = std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources";
  std::vector<std::string> problems;
  const auto models = render::loadModels(resources, problems);
  ASSERT_TRUE(problems.empty()) << problems.front();
  ASSERT_FALSE(models.empty());

  struct Box {
    int x0, y0, x1, y1;
  };
  std::map<std::string, Box> boxes;
  const auto shoot = [&](bool withModels, const char* name) -> std::optional<render::Image8> {
    engine::World world;
    app::registerGameKinds(world.registry());
    if (!world.resources().loadScene(galleryPath()).empty()) return std::nullopt;
    engine::GameObject* cells = world.find("Models");
    const auto* camera = world.find("MainCamera")->getComponent<engine::Camera>();
    if (!cells || !camera) return std::nullopt;
    for (std::size_t i = 0; i < cells->childCount(); ++i) {
      if (auto* renderer = cells->child(i)->getComponent<engine::MeshRenderer>()) renderer->visible = withModels;
    }
    const auto shot = std::filesystem::path(testing::TempDir()) / (std::string("airport_models_") + name + ".png");
    host::WindowOptions options;
    options.frames = 3;
    options.screenshot = shot;
    if (host::runWindow(world, options) != 0) return std::nullopt;
    // Each model's bounds at full detail, placed and projected at the window's size: its box.
    const glm::vec2 screen(world.screenSize());
    for (std::size_t i = 0; i < cells->childCount(); ++i) {
      engine::GameObject& cell = *cells->child(i);
      const auto* renderer = cell.getComponent<engine::MeshRenderer>();
      const auto model = models.find(renderer ? renderer->model : std::string());
      if (model == models.end()) continue;
      glm::vec3 lo(1e9f), hi(-1e9f);
      for (const auto& v : render::buildModel(model->second, 0).vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
      }
      glm::vec2 a(screen), b(0.0f);
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        if (const auto p = camera->worldToScreen(glm::vec3(cell.worldMatrix() * glm::vec4(local, 1.0f)), screen)) {
          a = glm::min(a, *p);
          b = glm::max(b, *p);
        }
      }
      a = glm::clamp(a, glm::vec2(0.0f), screen - 1.0f);
      b = glm::clamp(b, glm::vec2(0.0f), screen - 1.0f);
      boxes[model->first] = {int(a.x), int(a.y), int(b.x), int(b.y)};
    }
    std::string error;
    return render::loadImage(shot, &error);
  };
  const auto with = shoot(true, "with");
  const auto without = shoot(false, "without");
  ASSERT_TRUE(with && without);
  for (const auto& [name, model] : models) {
    const auto found = boxes.find(name);
    if (found == boxes.end()) {
      ADD_FAILURE() << name << ": not in the gallery's Models";
      continue;
    }
    const Box& b = found->second;
    int changed = 0, all = 0;
    for (int y = b.y0; y <= b.y1; ++y) {
      for (int x = b.x0; x <= b.x1; ++x) {
        const Pixel p = at(*with, x, y), q = at(*without, x, y);
        changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        ++all;
      }
    }
    const double share = all ? static_cast<double>(changed) / all : 0.0;
    // A model drawn fills a sixth of its box or more (the apron's thin markings about a fifth, most
    // models half); one not drawn leaves it unchanged but for a neighbour's shadow.
    EXPECT_GT(share, 0.1) << name << ": " << changed << " of " << all << " pixels of its box (" << b.x0 << "," << b.y0
                           << ")-(" << b.x1 << "," << b.y1 << ") changed";
  }
}

// Each quality draws the same picture: the scaled-down world and its lean shadows, or the
// multisampled one, differ from the plain frame only along edges; the HUD is there in all.
TEST(DesktopWindow, every_quality_draws_the_same_gallery) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  const auto shoot = [](render::Quality quality, const char* name) -> std::optional<render::Image8> {
    engine::World world;
    app::registerGameKinds(world.registry());
    const auto issues = world.resources().loadScene(galleryPath());
    if (!issues.empty()) return std::nullopt;
    const auto shot = std::filesystem::path(testing::TempDir()) / (std::string("airport_quality_") + name + ".png");
    host::WindowOptions options;
    options.frames = 3;
    options.screenshot = shot;
    options.quality = quality;
    if (host::runWindow(world, options) != 0) return std::nullopt;
    std::string error;
    return render::loadImage(shot, &error);
  };
  const auto plain = shoot(render::Quality::Medium, "medium");
  ASSERT_TRUE(plain);
  for (const auto& [quality, name] : {std::pair{render::Quality::Low, "low"}, std::pair{render::Quality::High, "high"}}) {
    const auto img = shoot(quality, name);
    ASSERT_TRUE(img) << name;
    ASSERT_EQ(img->rgba.size(), plain->rgba.size()) << name;
    long long difference = 0;
    int gold = 0;
    for (int y = 0; y < img->height; ++y) {
      for (int x = 0; x < img->width; ++x) {
        const Pixel a = at(*img, x, y), b = at(*plain, x, y);
        difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        if (y < img->height / 12 && x > img->width * 3 / 8 && x < img->width * 5 / 8) gold += isGold(a);
      }
    }
    EXPECT_LT(static_cast<double>(difference) / (img->width * img->height * 3.0), 4.0) << name;
    EXPECT_GT(gold, 50) << name;
  }
}

TEST(DesktopWindow, recorded_input_reaches_the_ui_through_the_window) {
  if (!haveDisplay()) GTEST_SKIP() << "no display";
  engine::World world;
  app::registerGameKinds(world.registry());
  ASSERT_TRUE(world.resources().loadScene(galleryPath()).empty());
  engine::GameObject& upgrade = *world.find("HUD/Canvas/Upgrade");
  int clicks = 0;
  upgrade.getComponent<engine::Button>()->addClickAction([&] { ++clicks; });
  // Taps the button's centre wherever the window's size puts it.
  struct Tap : engine::InputSource {
    engine::World& world;
    engine::GameObject& target;
    Tap(engine::World& w, engine::GameObject& t) : world(w), target(t) {}
    void poll(int frame, engine::InputFrame& out) override {
      const auto* canvas = engine::Ui::canvasOf(target);
      const glm::vec2 p = world.ui().canvasToScreen(*canvas, world.ui().rectOf(target).center());
      if (frame == 2) out.press(p);
      if (frame == 3) out.release(p);
    }
  } tap(world, upgrade);
  host::WindowOptions options;
  options.frames = 4;
  options.recorded = &tap;
  ASSERT_EQ(host::runWindow(world, options), 0);
  EXPECT_EQ(clicks, 1);
}

TEST(DesktopWindow, without_a_display_it_says_so_and_returns_2) {
  // Hide the display from this process for the call only.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string saved[3] = {display ? display : "", wayland ? wayland : "", driver ? driver : ""};
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  engine::World world;
  testing::internal::CaptureStderr();
  const int code = host::runWindow(world, {});
  const std::string err = testing::internal::GetCapturedStderr();
  if (display) setenv("DISPLAY", saved[0].c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", saved[1].c_str(), 1);
  if (driver) setenv("SDL_VIDEODRIVER", saved[2].c_str(), 1);
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("airport: no display available ("), std::string::npos) << err;
  EXPECT_NE(err.find("use --headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
