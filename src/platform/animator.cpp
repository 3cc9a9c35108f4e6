/*
 * Keeps animation parameters in a flat list searched by name. The setters go through slot, which
 * adds a missing name, and the getters through find, which returns null for one, so reading never
 * creates a parameter.
 */
#include "platform/animator.h"

#include "platform/registry.h"

namespace engine {

const Animator::Parameter* Animator::find(std::string_view name) const {
  for (const auto& p : params_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Use the returned reference at once: adding another name can move the list's storage.
Animator::Parameter& Animator::slot(std::string_view name) {
  for (auto& p : params_) {
    if (p.name == name) return p;
  }
  params_.push_back({std::string(name), 0.0f, false});
  return params_.back();
}

void Animator::setBool(std::string_view name, bool value) {
  Parameter& p = slot(name);
  p.value = value ? 1.0f : 0.0f;
  p.isBool = true;
}

bool Animator::getBool(std::string_view name) const {
  const Parameter* p = find(name);
  return p && p->value != 0.0f;
}

void Animator::setFloat(std::string_view name, float value) {
  Parameter& p = slot(name);
  p.value = value;
  p.isBool = false;
}

float Animator::getFloat(std::string_view name) const {
  const Parameter* p = find(name);
  return p ? p->value : 0.0f;
}

void registerAnimationComponents(ComponentRegistry& r) {
  r.add<Animator>("Animator").field("controller", &Animator::controller);
}

}  // namespace engine
