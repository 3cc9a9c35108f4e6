// Procedural character animation: reads an Animator's parameters and swings the limbs of the
// model it sits on. Applied only to the matrices the renderer draws; the scene's transforms are
// never touched, so game state cannot depend on it.
//
// Convention for characters built in level data (see resources/templates/character.json): the
// object with the Animator is the model, its origin at the feet, facing +z. Its direct children
// named
//   "ArmL", "ArmR"  swing from their top end (the shoulder),
//   "LegL", "LegR"  swing from their top end (the hip),
//   "Body", "Head"  ride along with the model's bob and lean,
// and everything else under the model (the "Hand" anchor and what it carries) bobs and leans
// with the model too. A limb's pivot is the top of its unit shape: local position
// + local rotation * (0, scale.y / 2, 0).
//
// Parameters read: "Walk" (also "CusWalk", "WorkerMove") with "Speed" (swing and bob scale with
// it; 1 when never set), "Hand" (also "Bag": carrying, arms held forward), "Cut" / "Work"
// (working: arms chop in front), "Fly" (arms spread and flap).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <unordered_map>

#include "platform/animator.h"

namespace render {

enum class Limb { None, Body, Head, ArmL, ArmR, LegL, LegR };
Limb limbOf(std::string_view childName);

struct PoseInputs {
  bool walk = false;
  float speed = 1.0f;
  bool carry = false;
  bool work = false;
  bool fly = false;
};
PoseInputs readPoseInputs(const engine::Animator& animator);

// What changes smoothly between frames for one character.
struct PoseState {
  float stride = 0.0f;  // walk cycle phase, radians
  float clock = 0.0f;   // seconds, for idle and work motion
  float walk = 0.0f, carry = 0.0f, work = 0.0f, fly = 0.0f;  // blend weights 0..1
};
void advancePose(PoseState& state, const PoseInputs& inputs, float dt);

struct CharacterPose {
  glm::vec3 rootOffset{0.0f};                 // in the model's own frame
  glm::quat rootTilt{1.0f, 0.0f, 0.0f, 0.0f};  // about the feet
  glm::quat limbs[7];                         // by Limb, about each limb's pivot
};
CharacterPose evaluatePose(const PoseState& state);

// The drawn local matrix of the model itself and of one of its direct children.
glm::mat4 posedModelMatrix(const glm::mat4& local, const CharacterPose& pose);
glm::mat4 posedLimbMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale, Limb limb,
                          const CharacterPose& pose);

// Keeps a PoseState per Animator across frames; states of animators not seen in a frame are
// dropped at the next beginFrame.
class Poser {
 public:
  void beginFrame();
  const CharacterPose& poseFor(const engine::Animator& animator, float dt);

 private:
  struct Entry {
    PoseState state;
    CharacterPose pose;
    bool seen = false;
  };
  std::unordered_map<const engine::Animator*, Entry> entries_;
};

}  // namespace render
