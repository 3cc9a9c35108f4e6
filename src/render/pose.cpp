#include "render/pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {

constexpr float kTau = 6.28318530718f;

// Frame-rate independent approach to a target.
float approach(float current, float target, float rate, float dt) {
  return target + (current - target) * std::exp(-rate * dt);
}

glm::quat aroundX(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }
glm::quat aroundZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

}  // namespace

Limb limbOf(std::string_view name) {
  if (name == "ArmL") return Limb::ArmL;
  if (name == "ArmR") return Limb::ArmR;
  if (name == "LegL") return Limb::LegL;
  if (name == "LegR") return Limb::LegR;
  if (name == "Body") return Limb::Body;
  if (name == "Head") return Limb::Head;
  return Limb::None;
}

PoseInputs readPoseInputs(const engine::Animator& a) {
  PoseInputs in;
  in.walk = a.getBool("Walk") || a.getBool("CusWalk") || a.getBool("WorkerMove");
  in.speed = a.hasParameter("Speed") ? std::clamp(a.getFloat("Speed"), 0.0f, 1.5f) : 1.0f;
  in.carry = a.getBool("Hand") || a.getBool("Bag");
  in.work = a.getBool("Cut") || a.getBool("Work");
  in.fly = a.getBool("Fly");
  return in;
}

void advancePose(PoseState& s, const PoseInputs& in, float dt) {
  dt = std::clamp(dt, 0.0f, 0.1f);
  // Speed scales the swing, with a floor so a slow walk still reads as walking.
  const float walkTarget = in.walk ? std::max(in.speed, 0.35f) : 0.0f;
  s.walk = approach(s.walk, walkTarget, 12.0f, dt);
  s.carry = approach(s.carry, in.carry ? 1.0f : 0.0f, 14.0f, dt);
  s.work = approach(s.work, in.work ? 1.0f : 0.0f, 10.0f, dt);
  s.fly = approach(s.fly, in.fly ? 1.0f : 0.0f, 8.0f, dt);
  // About 1.7 strides a second at full speed, never fully frozen mid-stride while fading out.
  s.stride = std::fmod(s.stride + dt * kTau * 1.7f * (0.4f + 0.6f * std::min(s.walk, 1.2f)), kTau * 16.0f);
  s.clock = std::fmod(s.clock + dt, 1000.0f);
}

CharacterPose evaluatePose(const PoseState& s) {
  CharacterPose p;
  const float w = std::min(s.walk, 1.2f);
  const float swing = std::sin(s.stride);
  const float idle = std::sin(s.clock * 2.4f) * (1.0f - std::min(w, 1.0f));

  // Legs swing opposite each other; forward is a negative turn about x (the limb hangs along -y).
  const float legAngle = 34.0f * w * swing;
  p.limbs[static_cast<int>(Limb::LegL)] = aroundX(-legAngle);
  p.limbs[static_cast<int>(Limb::LegR)] = aroundX(legAngle);

  // Arms: walking swing, blended toward carrying (held forward) and working (chopping), then
  // spread out for the ride.
  const float armSwing = 30.0f * w * swing;
  const float chop = -55.0f + 28.0f * std::sin(s.clock * 11.0f);
  float armL = armSwing + 3.0f * idle;
  float armR = -armSwing + 3.0f * idle;
  armL = armL + (-78.0f + 4.0f * w * swing - armL) * s.carry;
  armR = armR + (-78.0f - 4.0f * w * swing - armR) * s.carry;
  armL = armL + (chop - armL) * s.work * (1.0f - s.carry);
  armR = armR + (chop - armR) * s.work * (1.0f - s.carry);
  const float flap = 12.0f * std::sin(s.clock * 9.0f) * s.fly;
  p.limbs[static_cast<int>(Limb::ArmL)] = aroundZ(-95.0f * s.fly - flap) * aroundX(armL * (1.0f - s.fly));
  p.limbs[static_cast<int>(Limb::ArmR)] = aroundZ(95.0f * s.fly + flap) * aroundX(armR * (1.0f - s.fly));

  // Head: a small nod while working.
  p.limbs[static_cast<int>(Limb::Head)] = aroundX(5.0f * s.work * std::sin(s.clock * 11.0f));

  // Bob twice per stride, lean into the walk, breathe when standing.
  const float bob = 0.055f * w * std::abs(std::sin(s.stride)) + 0.012f * idle + 0.05f * s.fly * std::sin(s.clock * 9.0f);
  p.rootOffset = {0.0f, bob, 0.0f};
  p.rootTilt = aroundX(7.0f * w + 4.0f * s.work * (0.5f + 0.5f * std::sin(s.clock * 11.0f)));
  return p;
}

glm::mat4 posedModelMatrix(const glm::mat4& local, const CharacterPose& pose) {
  return local * glm::translate(glm::mat4(1.0f), pose.rootOffset) * glm::mat4_cast(pose.rootTilt);
}

glm::mat4 posedLimbMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale, Limb limb,
                          const CharacterPose& pose) {
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
                          glm::scale(glm::mat4(1.0f), scale);
  if (limb == Limb::None || limb == Limb::Body) return local;
  // Head turns about its centre; limbs about their top end.
  const glm::vec3 pivot = limb == Limb::Head ? position : position + rotation * glm::vec3(0.0f, 0.5f * scale.y, 0.0f);
  return glm::translate(glm::mat4(1.0f), pivot) * glm::mat4_cast(pose.limbs[static_cast<int>(limb)]) *
         glm::translate(glm::mat4(1.0f), -pivot) * local;
}

void Poser::beginFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.seen) {
      it = entries_.erase(it);
    } else {
      it->second.seen = false;
      ++it;
    }
  }
}

const CharacterPose& Poser::poseFor(const engine::Animator& animator, float dt) {
  Entry& e = entries_[&animator];
  if (!e.seen) {
    e.seen = true;
    advancePose(e.state, readPoseInputs(animator), dt);
    e.pose = evaluatePose(e.state);
  }
  return e.pose;
}

}  // namespace render
