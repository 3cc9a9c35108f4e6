// Animation controller: the named bool and float parameters game code sets to pick a pose, and
// the name of the procedural animation the renderer plays from them. Nothing here animates; the
// renderer reads the parameters when it draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace engine {

class ComponentRegistry;

class Animator : public Component {
 public:
  struct Parameter {
    std::string name;
    float value = 0.0f;  // a bool is stored as 0 or 1
    bool isBool = false;
  };

  // Which procedural animation drives the model: "player", "worker", "passenger", "clerk", or
  // empty for none.
  std::string controller;

  // A parameter exists once it has been set. One name holds one value: setting it as a bool
  // after a float (or the other way round) retypes it. Reading a never-set name gives false or 0;
  // reading a float as a bool gives value != 0, a bool as a float gives 0 or 1.
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;
  bool hasParameter(std::string_view name) const { return find(name) != nullptr; }
  // In the order they were first set.
  const std::vector<Parameter>& parameters() const { return params_; }

 private:
  const Parameter* find(std::string_view name) const;
  Parameter& slot(std::string_view name);

  // A handful of names per character: a flat list beats a map, and a set of a known name
  // allocates nothing.
  std::vector<Parameter> params_;
};

// Level data kind "Animator" (field "controller").
void registerAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
