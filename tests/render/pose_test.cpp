/*
 * Checks how characters are animated at draw time. Inputs are read from an Animator, advancePose
 * moves a PoseState forward by a time step, evaluatePose turns the state into limb rotations, and
 * posedLimbMatrix applies them to one limb. The state carries over between frames, so most tests
 * run many small steps before measuring. The last test goes through gatherScene and makes sure
 * that posing affects the drawn matrices and leaves the scene's objects alone.
 */
#include "render/pose.h"

#include <gtest/gtest.h>

#include "app/modules.h"
#include "platform/animator.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "render/scene.h"

namespace {

// Runs the pose for `seconds` at 60 frames a second.
render::CharacterPose settle(render::PoseState& state, const render::PoseInputs& in, float seconds) {
  // The state is the caller's and keeps its progress, so a second call with other inputs continues
  // from the pose reached so far. A time of 1.5 seconds makes 90 steps.
  for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) render::advancePose(state, in, 1.0f / 60.0f);
  return render::evaluatePose(state);
}

float angleOf(const glm::quat& q) { return glm::degrees(glm::angle(q)); }

// Where the bottom end of a limb hanging from `pivotTop` ends up, in the model's frame.
glm::vec3 limbTip(const render::CharacterPose& pose, render::Limb limb) {
  // The limb is centred at y 0.95 and is 0.42 long, so unposed its tip hangs at 0.95 - 0.21 = 0.74
  // with z at 0. A z away from 0 therefore comes from the pose.
  const glm::vec3 position(0.3f, 0.95f, 0.0f), scale(0.13f, 0.42f, 0.13f);
  const glm::mat4 m = render::posedLimbMatrix(position, glm::quat(1, 0, 0, 0), scale, limb, pose);
  return glm::vec3(m * glm::vec4(0.0f, -0.5f, 0.0f, 1.0f));
}

}  // namespace

TEST(RenderPose, limb_names_follow_the_character_convention) {
  const std::pair<const char*, render::Limb> cases[] = {
      {"ArmL", render::Limb::ArmL}, {"ArmR", render::Limb::ArmR}, {"LegL", render::Limb::LegL},
      {"LegR", render::Limb::LegR}, {"Body", render::Limb::Body}, {"Head", render::Limb::Head},
      {"Hand", render::Limb::None}, {"armL", render::Limb::None}, {"", render::Limb::None}};
  // Names must match exactly, including case; other names, the empty one among them, give None.
  for (const auto& [name, limb] : cases) EXPECT_EQ(render::limbOf(name), limb) << name;
}

TEST(RenderPose, walking_swings_the_legs_opposite_and_stopping_brings_them_back) {
  render::PoseState state;
  render::PoseInputs walk;
  walk.walk = true;
  float widest = 0.0f;
  for (int i = 0; i < 90; ++i) {
    render::advancePose(state, walk, 1.0f / 60.0f);
    const render::CharacterPose p = render::evaluatePose(state);
    const glm::vec3 l = limbTip(p, render::Limb::LegL), r = limbTip(p, render::Limb::LegR);
    // As the feet pass each other both are close to z = 0, where the sign says little, so those
    // frames are skipped.
    if (std::abs(l.z) > 0.02f) {
      EXPECT_LT(l.z * r.z, 0.0f);  // one foot forward, one back
    }
    widest = std::max(widest, std::abs(l.z));
    // The body may bob upwards but must not sink below its resting height, apart from float noise.
    EXPECT_GE(p.rootOffset.y, -1e-6f);
  }
  // Without this, legs that never moved would pass, because the opposite-sign check would never
  // run.
  EXPECT_GT(widest, 0.1f);

  // The same state goes on with empty inputs, so this measures the swing fading out and not a
  // fresh pose.
  const render::CharacterPose rest = settle(state, {}, 1.0f);
  EXPECT_LT(angleOf(rest.limbs[static_cast<int>(render::Limb::LegL)]), 2.0f);
  EXPECT_LT(angleOf(rest.limbs[static_cast<int>(render::Limb::LegR)]), 2.0f);
}

TEST(RenderPose, speed_scales_the_stride) {
  // Each speed starts from a new state and takes the largest angle over two seconds, so the moment
  // in the stride does not matter.
  const auto widestSwing = [](float speed) {
    render::PoseState state;
    render::PoseInputs in;
    in.walk = true;
    in.speed = speed;
    float widest = 0.0f;
    for (int i = 0; i < 120; ++i) {
      render::advancePose(state, in, 1.0f / 60.0f);
      widest = std::max(widest, angleOf(render::evaluatePose(state).limbs[static_cast<int>(render::Limb::LegL)]));
    }
    return widest;
  };
  // The speeds differ by a factor of 2.5, but only 1.5 is asked for, so the stride need not grow
  // in strict proportion.
  EXPECT_GT(widestSwing(1.0f), widestSwing(0.4f) * 1.5f);
}

TEST(RenderPose, carrying_and_working_hold_the_arms_in_front) {
  for (const bool carry : {true, false}) {
    render::PoseState state;
    render::PoseInputs in;
    // Just one of the two inputs is on in each round, so each must raise the arms by itself.
    in.carry = carry;
    in.work = !carry;
    const render::CharacterPose p = settle(state, in, 1.0f);
    for (auto limb : {render::Limb::ArmL, render::Limb::ArmR}) {
      const glm::vec3 tip = limbTip(p, limb);
      EXPECT_GT(tip.z, 0.1f) << (carry ? "carry" : "work");  // forward is +z
    }
  }
}

TEST(RenderPose, flying_spreads_the_arms_sideways) {
  render::PoseState state;
  render::PoseInputs in;
  in.fly = true;
  const render::CharacterPose p = settle(state, in, 1.5f);
  // Each arm is placed on its own side here, since limbTip puts the limb at x = 0.3. Hanging
  // straight down, the tips would stay at -0.3 and 0.3, so passing 0.5 takes a sideways swing.
  const glm::mat4 left = render::posedLimbMatrix({-0.3f, 0.95f, 0}, glm::quat(1, 0, 0, 0), {0.13f, 0.42f, 0.13f},
                                                 render::Limb::ArmL, p);
  const glm::mat4 right = render::posedLimbMatrix({0.3f, 0.95f, 0}, glm::quat(1, 0, 0, 0), {0.13f, 0.42f, 0.13f},
                                                  render::Limb::ArmR, p);
  EXPECT_LT(glm::vec3(left * glm::vec4(0, -0.5f, 0, 1)).x, -0.5f);
  EXPECT_GT(glm::vec3(right * glm::vec4(0, -0.5f, 0, 1)).x, 0.5f);
}

TEST(RenderPose, parameters_come_from_the_animator_with_their_aliases) {
  engine::World world;
  auto& a = world.createObject("Model").addComponent<engine::Animator>();
  // Must be read before any parameter is set, as it checks the defaults.
  EXPECT_FALSE(render::readPoseInputs(a).walk);
  EXPECT_FLOAT_EQ(render::readPoseInputs(a).speed, 1.0f);  // never set: full stride
  a.setBool("CusWalk", true);
  a.setBool("Bag", true);
  a.setFloat("Speed", 0.5f);
  a.setBool("Cut", true);
  // CusWalk stands for walk, Bag for carry and Cut for work, while fly was not set and stays off.
  const render::PoseInputs in = render::readPoseInputs(a);
  EXPECT_TRUE(in.walk);
  EXPECT_TRUE(in.carry);
  EXPECT_TRUE(in.work);
  EXPECT_FALSE(in.fly);
  EXPECT_FLOAT_EQ(in.speed, 0.5f);
}

TEST(RenderPose, drawing_a_walking_character_never_moves_the_scene) {
  engine::World world;
  app::registerGameKinds(world.registry());  // the gallery places the game's templates
  ASSERT_TRUE(world.resources().loadScene(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources/scenes/gallery.json").empty());
  engine::GameObject* model = world.find("Player/Model");
  ASSERT_NE(model, nullptr);
  model->getComponent<engine::Animator>()->setBool("Walk", true);
  // Matrices are copied before the first frame is gathered, to be compared exactly afterwards.
  std::vector<std::pair<engine::GameObject*, glm::mat4>> before;
  for (std::size_t i = 0; i < model->childCount(); ++i) before.emplace_back(model->child(i), model->child(i)->localMatrix());
  const glm::mat4 modelBefore = model->localMatrix();

  // One poser serves all 20 frames, because the walk has to build up from frame to frame.
  render::Poser poser;
  render::SceneView view;
  bool legMoved = false;
  for (int frame = 0; frame < 20; ++frame) {
    render::gatherScene(world, poser, 1.0f / 60.0f, view);
    for (const auto& m : view.meshes) {
      if (&m.renderer->gameObject() == model->find("LegL")) {
        // Compares the drawn position with the object's own. One differing frame is enough, since
        // the leg may pass through its rest position in others.
        legMoved |= glm::length(glm::vec3(m.model[3]) - model->find("LegL")->position()) > 1e-3f;
      }
    }
  }
  // Shows that the pose really was applied; otherwise the unchanged matrices below would prove
  // nothing.
  EXPECT_TRUE(legMoved);
  EXPECT_EQ(model->localMatrix(), modelBefore);
  for (const auto& [child, matrix] : before) EXPECT_EQ(child->localMatrix(), matrix) << child->name();
}
