/*
 * Runs GoogleTest checks on how JSON scene and template files become live objects, and on the
 * messages given when a file is refused. The fixture gives each test its own scratch folder and a
 * world whose resource folder is that scratch folder. A test writes JSON there, then either passes
 * the path to check(), which returns a list of issues, or to loadScene(), which also puts the
 * objects into the world when it returns no issues. Outcomes are then read back by object path
 * through find(), from the formatted issues, or in one case from the world's log.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/engine.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Component with one field of each shape these tests need: a plain number, a reference to an
// object, a reference to a component and a list of references. In JSON each reference is written
// as the path of an object, so "mesh" names the object that must carry a MeshRenderer.
class Probe : public engine::Component {
 public:
  int count = 0;
  engine::Ref<engine::GameObject> other;
  engine::Ref<engine::MeshRenderer> mesh;
  std::vector<engine::Ref<engine::GameObject>> others;
};

// GoogleTest builds a new fixture for every test, so component kinds registered inside one test
// and templates written by it do not reach the next.
class LevelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before a test writes into it, because opening an output stream does
    // not create folders. A file templates/part.json is what "template":"part" refers to.
    fs::create_directories(dir / "templates");
    engine::WorldConfig c;
    // Set before the world is built from this config, so that templates are looked up in the
    // scratch folder.
    c.resourceDir = dir;
    world = std::make_unique<engine::World>(c);
    // The strings here are the names the JSON must use and the ones the messages repeat. Only
    // count is Required, so a Probe without it is an issue while the reference fields may be left
    // out.
    world->registry()
        .add<Probe>("Probe")
        .field("count", &Probe::count, engine::Required)
        .field("other", &Probe::other)
        .field("mesh", &Probe::mesh)
        .field("others", &Probe::others);
  }
  // Writes text to a path relative to the scratch folder and returns the full path. The stream is
  // a temporary that is destroyed at the end of its statement, so the content is flushed and
  // closed before the caller reads it. Writing to the same name again replaces the old content,
  // which lets loops reuse level.json.
  fs::path file(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  // Members are built in declaration order and destroyed in reverse: dir reads scratch, so it must
  // come after it, and the world is gone before the scratch folder object is destroyed.
  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
  std::unique_ptr<engine::World> world;
};

TEST_F(LevelFiles, every_problem_names_the_file_the_object_and_the_field) {
  struct Case {
    const char* json;
    // Text looked for anywhere in the formatted issue. It mostly has the form object path,
    // component kind, dot, field, then the reason; JSON that does not parse has no object to name,
    // so that case expects the reason alone.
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
    // An assertion that stops the test, since front() on an empty list is undefined.
    ASSERT_FALSE(issues.empty()) << c.json;
    const std::string text = issues.front().format();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // message starts with the file's path.
    EXPECT_EQ(text.rfind(path.string(), 0), 0u) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text << "\nexpected: " << c.expected;
  }
}

TEST_F(LevelFiles, templates_placed_with_overrides_keep_their_own_references) {
  // The two references are written in different ways: "../Mesh" starts from User and goes up to
  // its parent, while "Part/Mesh" starts from the name of the template's root. Both must still
  // resolve once the copies are called Left and Right.
  file("templates/part.json", R"({"objects":[{"name":"Part","children":[
      {"name":"Mesh","components":[{"type":"MeshRenderer","color":"#FF0000"}]},
      {"name":"User","components":[{"type":"Probe","count":1,"other":"../Mesh","mesh":"Part/Mesh"}]}]}]})");
  // Override keys are paths from the root of the copy, and the empty key is that root itself.
  // Under "components", an object keyed by kind changes fields of a component that is already
  // there, whereas a list adds new ones.
  const auto scene = file("scene.json", R"({"objects":[
      {"name":"Left","template":"part","position":[-1,0,0],
       "overrides":{"User":{"components":{"Probe":{"count":5}}},"Mesh":{"active":false},
                    "":{"components":[{"type":"Probe","count":7,"other":"./Mesh"}]}}},
      {"name":"Right","template":"part","position":[1,0,0]}]})");
  ASSERT_TRUE(world->resources().loadScene(scene).empty());
  auto* left = world->find("Left/User")->getComponent<Probe>();
  auto* right = world->find("Right/User")->getComponent<Probe>();
  EXPECT_EQ(left->count, 5);
  // The override of 5 went to Left alone, so Right keeps the 1 from the template.
  EXPECT_EQ(right->count, 1);
  EXPECT_EQ(left->other.get(), world->find("Left/Mesh"));
  // "Part/Mesh" in the template has become the Mesh of this very copy, not that of Left or of the
  // template.
  EXPECT_EQ(right->mesh->gameObject().path(), "Right/Mesh");
  EXPECT_FALSE(world->find("Left/Mesh")->activeSelf());
  EXPECT_TRUE(world->find("Right/Mesh")->activeSelf());
  // Mesh has no position in the file, so the 1 comes from the parent placed at [1,0,0].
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
  // "Good" is sound and comes first, yet it is absent too: one issue anywhere keeps the whole file
  // out of the world.
  EXPECT_EQ(world->rootCount(), 0u);
  // The template places itself, which could never finish, so loading it has to give null instead
  // of recursing.
  file("templates/loop.json", R"({"objects":[{"name":"L","children":[{"name":"Again","template":"loop"}]}]})");
  EXPECT_EQ(world->resources().loadTemplate("loop"), nullptr);
}

TEST_F(LevelFiles, layout_checks_run_over_a_sound_file_and_name_the_object) {
  struct Holder : engine::Component {
    // The default of 2 applies when a file omits the field, since it is not registered as
    // Required.
    int needed = 2;
  };
  world->registry()
      .add<Holder>("Holder")
      .field("needed", &Holder::needed)
      .check([](const Holder& h, engine::LayoutCheck& out) {
        // The count is cast to int so that the comparison is signed. With needed at 1, object B in
        // good.json has one child and 1 < 1 is false, while Odd in bad.json has none and 0 < 1
        // reports a problem.
        if (static_cast<int>(h.gameObject().childCount()) < h.needed)
          out.problem("needed", "needs " + std::to_string(h.needed) + " children");
        // An empty field name makes the message name the component alone: "Holder: odd name"
        // rather than "Holder.needed: ...".
        if (h.gameObject().name() == "Odd") out.problem("", "odd name");
      });
  const auto good = file("good.json", R"({"objects":[{"name":"A","children":[
      {"name":"B","active":false,"components":[{"type":"Holder","needed":1}],"children":[{"name":"C"}]}]}]})");
  // B is inactive here, as Odd is below, so the two objects being checked also show that inactive
  // ones are covered.
  EXPECT_TRUE(world->resources().check(good).empty());
  const auto bad = file("bad.json", R"({"objects":[{"name":"A","children":[
      {"name":"Odd","active":false,"components":[{"type":"Holder","needed":1}]}]}]})");
  const auto issues = world->resources().check(bad);
  // One object yields both problems, in the order in which the check function reported them.
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].format(), bad.string() + ": A/Odd: Holder.needed: needs 1 children");
  EXPECT_EQ(issues[1].format(), bad.string() + ": A/Odd: Holder: odd name");
  // A file that does not build is reported as such, without layout noise on top.
  const auto broken = file("broken.json", R"({"objects":[{"name":"A","components":[{"type":"Holder","needed":"x"}]}]})");
  // A has no children, so running the layout check as well would have added a second issue; the
  // count of 1 shows that only the wrong value type is reported.
  EXPECT_EQ(world->resources().check(broken).size(), 1u);
  // The game itself does not run the checks when it loads a scene.
  EXPECT_TRUE(world->resources().loadScene(bad).empty());
}

TEST_F(LevelFiles, a_field_named_type_is_written_type_underscore) {
  struct Typed : engine::Component {
    int type = 0;
  };
  // Inside a component's JSON the key "type" already holds the kind, so a field registered as
  // "type" needs another spelling in the file.
  world->registry().add<Typed>("Typed").field("type", &Typed::type, engine::Required);
  const auto good = file("typed.json", R"({"objects":[{"name":"A","components":[{"type":"Typed","type_":3}]}]})");
  ASSERT_TRUE(world->resources().loadScene(good).empty());
  EXPECT_EQ(world->find("A")->getComponent<Typed>()->type, 3);
  const auto missing = file("untyped.json", R"({"objects":[{"name":"B","components":[{"type":"Typed"}]}]})");
  const auto issues = world->resources().check(missing);
  ASSERT_EQ(issues.size(), 1u);
  // The message uses the spelling the file needs, type_, so that it can be copied straight into
  // the JSON.
  EXPECT_NE(issues[0].format().find("B: Typed.type_: missing required field (int)"), std::string::npos) << issues[0].format();
}

// Nesting of `levels` children inside one another, innermost last. Each level of children is
// two levels of JSON (a list, an object) under the file's object and its "objects" list.
std::string nested(int levels) {
  std::string s = R"({"name":"N"})";
  // Builds from the inside out. The bare result has 3 nested containers and each pass adds 2, so
  // 30 levels give 63 and 31 give 65, one on each side of the limit of 64.
  for (int i = 0; i < levels; ++i) s = R"({"name":"N","children":[)" + s + "]}";
  return R"({"objects":[)" + s + "]}";
}

TEST_F(LevelFiles, hostile_values_and_shapes_are_refused_with_a_message_naming_the_limit) {
  // One character over the limit. It serves as a template name, as a reference starting with @ and
  // as an object name; in the last case the message falls back to the index [0] because the name
  // itself is refused.
  const std::string longName(engine::Resources::kMaxNameLength + 1, 'x');
  struct Case {
    // A std::string rather than a plain pointer, because several cases are put together at run
    // time. The numbers are picked per range: 1e39 fits a double but not a float, 1e400 does not
    // fit a double either, and 3000000000 is above the largest 32-bit int. The value 4294967296 is
    // 2 to the power 32, which would turn into 0 if cut to 32 bits.
    std::string json;
    const char* expected;
  } cases[] = {
      {R"({"objects":[{"name":"A","position":[1e39,0,0]}]})", "A: position: expected a list of 3 numbers"},
      {R"({"objects":[{"name":"A","position":[1e400,0,0]}]})", "not valid JSON"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":3000000000}]}]})",
       "A: Probe.count: expected an int from -2147483648 to 2147483647, got 3000000000"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":-18446744073709551615}]}]})", "A: Probe.count: expected an int, got -1.8"},
      {R"({"objects":[{"name":"A","components":[{"type":"MeshRenderer","roundness":-1e39}]}]})",
       "A: MeshRenderer.roundness: expected a number within float range"},
      {R"({"objects":[{"name":"A","components":[{"type":"MeshRenderer","shape":99}]}]})", "MeshRenderer.shape: expected one of"},
      {R"({"objects":[{"name":"A","components":[{"type":"CapsuleCollider","direction":4294967296}]}]})", "direction: expected axis"},
      {R"({"objects":[{"name":"A","template":")" + longName + R"("}]})", "A: template: the template name is longer than 128"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":1,"other":"@)" + longName + R"("}]}]})",
       "A: Probe.other: the template name is longer than 128"},
      {R"({"objects":[{"name":")" + longName + R"("}]})", "[0]: name: the name is longer than 128"},
      {nested(31), "nested deeper than 64 levels"},
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":1,"other":"../A"}]}]})",
       "A: Probe.other: \"../A\" from \"A\" climbs above the file's root object \"A\""},
      {std::string(engine::Resources::kMaxFileBytes + 1, ' '), "is larger than the limit of 8 MiB"},
      {R"({"objects":[{"name":"A","position":[100001,0,0]}]})", "within +-100000"},
      {R"({"objects":[{"name":"A","components":[{"type":"Light","color":[0,0,-3.4e38]}]}]})",
       "Light.color: expected list of 3 numbers within +-100000"},
      {R"({"objects":[{"name":"A","components":[{"type":"ParticleEmitter","sizes":[1e30,-1e30]}]}]})",
       "A: ParticleEmitter.sizes: expected a list of float each within +-100000"},
      // A value quoted in a message is cut between characters: 34 letters and then euro signs.
      {R"({"objects":[{"name":"A","components":[{"type":"Probe","count":")" + std::string(34, 'a') +
           "\u20ac\u20ac\u20ac\"}]}]}",
       "got \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
  };
  for (const auto& c : cases) {
    const auto path = file("level.json", c.json);
    const auto issues = world->resources().check(path);
    // Only the first 200 characters are printed, since one case is more than 8 MiB of spaces.
    ASSERT_FALSE(issues.empty()) << c.json.substr(0, 200);
    const std::string text = issues.front().format();
    EXPECT_EQ(text.rfind(path.string(), 0), 0u) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text << "\nexpected: " << c.expected;
  }
  // The deepest nesting this helper can produce within the limit must still pass, so the refusal
  // of 31 levels above is not simply too strict.
  EXPECT_TRUE(world->resources().check(file("level.json", nested(30))).empty()) << "64 levels of JSON";
  // A path that exists but is a folder gives one ordinary issue.
  const auto folder = world->resources().check(dir / "templates");
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_NE(folder[0].format().find("is a folder"), std::string::npos);
}

TEST_F(LevelFiles, a_chain_of_templates_placing_each_other_stops_at_the_limit) {
  // <prefix>1 places <prefix>2 ... places <prefix><length>.
  auto chain = [&](const std::string& prefix, int length) {
    for (int i = 1; i <= length; ++i) {
      // Every template but the last places the next one: with length 3, ok1 places ok2, ok2 places
      // ok3, and ok3 has no children, which ends the chain.
      const std::string inner = i < length ? R"(,"children":[{"name":"C","template":")" + prefix + std::to_string(i + 1) + R"("}])" : "";
      file("templates/" + prefix + std::to_string(i) + ".json", R"({"objects":[{"name":"T")" + inner + "}]}");
    }
  };
  const int limit = engine::Resources::kMaxTemplateChain;
  // Two chains around the boundary: one exactly as long as the limit, which must load, and one a
  // single template longer, which must not.
  chain("ok", limit);
  chain("long", limit + 1);
  EXPECT_TRUE(world->resources().check(file("level.json", R"({"objects":[{"name":"A","template":"ok1"}]})")).empty());
  const auto issues = world->resources().check(file("level.json", R"({"objects":[{"name":"A","template":"long1"}]})"));
  ASSERT_FALSE(issues.empty());
  // The text about the limit is searched for in the world's log, not in the returned issues, which
  // are only required to be non-empty.
  bool logged = false;
  for (const auto& line : world->log().lines()) logged = logged || line.find("the limit is 16") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LevelFiles, overrides_stay_inside_their_placed_copy) {
  file("templates/part.json", R"({"objects":[{"name":"Part","children":[{"name":"Mesh"}]}]})");
  // From a root copy, ".." is the shelf where the cached template lives; from a child copy it
  // is the object it was placed in.
  for (const char* climb : {"../Part/Mesh", "..", "Mesh/../../Part", "Mesh/../.."}) {
    // Each path is tried on two copies, one at the root of the file and one inside B, because
    // going up leads to a different place in each. "Mesh/../.." goes down to Mesh, back to the
    // copy and then one step above it.
    const std::string json = std::string(R"({"objects":[{"name":"A","template":"part","overrides":{")") + climb +
                             R"(":{"active":false}}},{"name":"B","children":[{"name":"In","template":"part","overrides":{")" +
                             climb + R"(":{"tag":"Changed"}}}]}]})";
    const auto issues = world->resources().check(file("level.json", json));
    // One issue for each of the two placements.
    ASSERT_EQ(issues.size(), 2u) << climb;
    EXPECT_NE(issues[0].format().find("climbs out of the placed template"), std::string::npos) << issues[0].format();
  }
  // "Mesh/.." is the copy itself: allowed.
  ASSERT_TRUE(world->resources()
                  .loadScene(file("scene.json", R"({"objects":[{"name":"A","template":"part","overrides":{"Mesh/..":{"tag":"Copy"}}},
                                                              {"name":"B","template":"part"}]})"))
                  .empty());
  EXPECT_EQ(world->find("A")->tag(), "Copy");
  // B is placed from the same template without overrides, so the default tag shows that changing
  // A's copy left the template as it was.
  EXPECT_EQ(world->find("B")->tag(), "Untagged");
  // The refused overrides above tried to switch off objects outside their copy, the template's own
  // Mesh among them, so a fresh copy must still have an active Mesh.
  EXPECT_TRUE(world->find("B/Mesh")->activeSelf());
}

TEST_F(LevelFiles, a_list_of_references_set_again_by_an_override_takes_the_second_list) {
  // The second list replaces the first while references into the first are still waiting.
  const auto scene = file("scene.json", R"({"objects":[{"name":"A","children":[{"name":"B"},{"name":"C"}],
      "components":[{"type":"Probe","count":1,"others":["A/B","A/C","A/B"]}],
      "overrides":{"":{"components":{"Probe":{"others":["A/C"]}}}}}]})");
  ASSERT_TRUE(world->resources().loadScene(scene).empty());
  const auto& others = world->find("A")->getComponent<Probe>()->others;
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].get(), world->find("A/C"));
}

TEST_F(LevelFiles, many_roots_load_in_order) {
  file("templates/part.json", R"({"objects":[{"name":"Part","children":[{"name":"Mesh"}]}]})");
  std::string json = R"({"objects":[)";
  for (int i = 0; i < 2000; ++i) {
    // Wrapping the literal in std::string makes the + a string join, as two character pointers
    // cannot be added. Root 1 is named R1, has count 1 and refers to "R1/P/Mesh", an object that
    // exists only once the template has been placed under P.
    json += (i ? "," : "") + std::string(R"({"name":"R)") + std::to_string(i) + R"(","children":[{"name":"P","template":"part"}],)" +
            R"("components":[{"type":"Probe","count":)" + std::to_string(i) + R"(,"other":"R)" + std::to_string(i) + R"(/P/Mesh"}]})";
  }
  ASSERT_TRUE(world->resources().loadScene(file("scene.json", json + "]}")).empty());
  ASSERT_EQ(world->rootCount(), 2000u);
  // Samples both ends and the middle; each root must have its own number in its name and refer to
  // the Mesh below itself, not to that of another root.
  for (int i : {0, 1, 999, 1999}) {
    EXPECT_EQ(world->root(i)->name(), "R" + std::to_string(i));
    EXPECT_EQ(world->root(i)->getComponent<Probe>()->other.get(), world->root(i)->find("P/Mesh"));
  }
}

}  // namespace
