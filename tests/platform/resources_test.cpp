#include "platform/resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class Probe : public engine::Component {
 public:
  int count = 0;
  engine::Ref<engine::GameObject> other;
  engine::Ref<engine::MeshRenderer> mesh;
};

class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "templates");
    engine::WorldConfig c;
    c.resourceDir = dir;
    world = std::make_unique<engine::World>(c);
    world->registry()
        .add<Probe>("Probe")
        .field("count", &Probe::count, engine::Required)
        .field("other", &Probe::other)
        .field("mesh", &Probe::mesh);
  }
  fs::path file(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
  std::unique_ptr<engine::World> world;
};

TEST_F(LevelFiles, every_problem_names_the_file_the_object_and_the_field) {
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"objects":[{"name":"A","components":[{"type":"Prob","count":1}]}]})", "A: Prob: unknown component kind (did you mean \"Probe\"?)"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","cuont":1,"count":1}]}]})", "A: Probe.cuont: unknown field (did you mean \"count\"?)"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":"3"}]}]})", "A: Probe.count: expected an int, got \"3\""},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe"}]}]})", "A: Probe.count: missing required field (int)"},
      {R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Probe","count":1,"other":"A/C"}]}]}]})", "A/B: Probe.other: no object at path \"A/C\""},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":1,"mesh":"A"}]}]})", "A: Probe.mesh: the object has no component of the expected kind"},
      {R"({"objects":[{"name":"A","template":"nothere"}]})", "A: template: no template \"nothere\""},
      {R"({"objects":[{"name":"A","template":"../x"}]})", "A: template: \"../x\" is not a template name"},
      {R"({"objects":[{"name":"A","positon":[0,0,0]}]})", "A: positon: unknown key (did you mean \"position\"?)"},
      {R"({"objects":[{"name":"A","position":[0,0]}]})", "A: position: expected a list of 3 numbers"},
      {R"({"objects":[{"name":"A",}]})", "not valid JSON"},
  };
  for (const auto& c : cases) {
    const auto path = file("level.json", c.json);
    const auto issues = world->resources().check(path);
    ASSERT_FALSE(issues.empty()) << c.json;
    const std::string text = issues.front().format();
    EXPECT_EQ(text.rfind(path.string(), 0), 0u) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

TEST_F(LevelFiles, templates_placed_with_overrides_keep_their_own_references) {
  file("templates/part.json", R"({"objects":[{"name":"Part","children":[
      {"name":"Mesh","components":[{"type":"MeshRenderer","color":"#FF0000"}]},
      {"name":"User","components":[{"type":"Probe","count":1,"other":"../Mesh","mesh":"Part/Mesh"}]}]}]})");
  const auto scene = file("scene.json", R"({"objects":[
      {"name":"Left","template":"part","position":[-1,0,0],
       "overrides":{"User":{"components":{"Probe":{"count":5}}},"Mesh":{"active":false},
                    "":{"components":[{"type":"Probe","count":7,"other":"./Mesh"}]}}},
      {"name":"Right","template":"part","position":[1,0,0]}]})");
  ASSERT_TRUE(world->resources().loadScene(scene).empty());
  auto* left = world->find("Left/User")->getComponent<Probe>();
  auto* right = world->find("Right/User")->getComponent<Probe>();
  EXPECT_EQ(left->count, 5);
  EXPECT_EQ(right->count, 1);
  EXPECT_EQ(left->other.get(), world->find("Left/Mesh"));
  EXPECT_EQ(right->mesh->gameObject().path(), "Right/Mesh");
  EXPECT_FALSE(world->find("Left/Mesh")->activeSelf());
  EXPECT_TRUE(world->find("Right/Mesh")->activeSelf());
  EXPECT_FLOAT_EQ(world->find("Right/Mesh")->position().x, 1.0f);
  // A list of components in an override adds them to that object of the copy only.
  auto* added = world->find("Left")->getComponent<Probe>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->count, 7);
  EXPECT_EQ(added->other.get(), world->find("Left/Mesh"));
  EXPECT_EQ(world->find("Right")->getComponent<Probe>(), nullptr);
}

TEST_F(LevelFiles, a_scene_with_problems_never_enters_the_scene) {
  const auto scene = file("scene.json", R"({"objects":[{"name":"Good"},{"name":"Bad","components":[{"type":"Nope"}]}]})");
  EXPECT_FALSE(world->resources().loadScene(scene).empty());
  EXPECT_EQ(world->rootCount(), 0u);
  file("templates/loop.json", R"({"objects":[{"name":"L","children":[{"name":"Again","template":"loop"}]}]})");
  EXPECT_EQ(world->resources().loadTemplate("loop"), nullptr);
}

TEST_F(LevelFiles, layout_checks_run_over_a_sound_file_and_name_the_object) {
  struct Holder : engine::Component {
    int needed = 2;
  };
  world->registry()
      .add<Holder>("Holder")
      .field("needed", &Holder::needed)
      .check([](const Holder& h, engine::LayoutCheck& out) {
        if (static_cast<int>(h.gameObject().childCount()) < h.needed)
          out.problem("needed", "needs " + std::to_string(h.needed) + " children");
        if (h.gameObject().name() == "Odd") out.problem("", "odd name");
      });
  const auto good = file("good.json", R"({"objects":[{"name":"A","children":[
      {"name":"B","active":false,"components":[{"type":"Holder","needed":1}],"children":[{"name":"C"}]}]}]})");
  EXPECT_TRUE(world->resources().check(good).empty());
  const auto bad = file("bad.json", R"({"objects":[{"name":"A","children":[
      {"name":"Odd","active":false,"components":[{"type":"Holder","needed":1}]}]}]})");
  const auto issues = world->resources().check(bad);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].format(), bad.string() + ": A/Odd: Holder.needed: needs 1 children");
  EXPECT_EQ(issues[1].format(), bad.string() + ": A/Odd: Holder: odd name");
  // A file that does not build is reported as such, without layout noise on top.
  const auto broken = file("broken.json", R"({"objects":[{"name":"A","components":[{"type":"Holder","needed":"x"}]}]})");
  EXPECT_EQ(world->resources().check(broken).size(), 1u);
  // The game itself does not run the checks when it loads a scene.
  EXPECT_TRUE(world->resources().loadScene(bad).empty());
}

TEST_F(LevelFiles, a_field_named_type_is_written_type_underscore) {
  struct Typed : engine::Component {
    int type = 0;
  };
  world->registry().add<Typed>("Typed").field("type", &Typed::type, engine::Required);
  const auto good = file("typed.json", R"({"objects":[{"name":"A","components":[{"type":"Typed","type_":3}]}]})");
  ASSERT_TRUE(world->resources().loadScene(good).empty());
  EXPECT_EQ(world->find("A")->getComponent<Typed>()->type, 3);
  const auto missing = file("untyped.json", R"({"objects":[{"name":"B","components":[{"type":"Typed"}]}]})");
  const auto issues = world->resources().check(missing);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_NE(issues[0].format().find("B: Typed.type_: missing required field (int)"), std::string::npos) << issues[0].format();
}

}  // namespace
