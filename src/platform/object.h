// Scene objects: the named, tagged nodes of the scene tree with their transform and components.
// Objects are owned by their parent (the world owns the roots); everything else refers to them
// through Ref<T>, which can tell when an object has been destroyed.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lifetime.h"

namespace engine {

class Component;
class World;

class alignas(64) GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  // Activation. Switching an object on runs the creation steps of components that never ran
  // them; switching it off stops every callback of it and its children.
  bool activeSelf() const { return active_; }
  // Kept up to date as flags and parents change, so asking costs nothing.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  // Sets the own flag without running creation steps: for loaders building templates.
  void setActiveFlag(bool active);

  // Hierarchy. Child order is meaningful: game code looks children up by index.
  GameObject* parent() const;  // nullptr for scene roots
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const;
  std::size_t siblingIndex() const;
  // Re-parent; nullptr means a scene root. keepWorld keeps the world position, rotation and scale.
  void setParent(GameObject* parent, bool keepWorld = true);
  // Finds a descendant by a path of names separated by '/', e.g. "Model/Hand".
  GameObject* find(std::string_view path) const;
  // Path from the scene root, e.g. "PlayerRoot/Model/Hand".
  std::string path() const;
  bool isDescendantOf(const GameObject& ancestor) const;
  bool destroyed() const { return !life_->alive() || pendingDestroy_; }

  // Transform. Rotation is a quaternion; Euler angles are in degrees (glm's pitch-yaw-roll order).
  glm::vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(glm::vec3 p) { localPosition_ = p; }
  glm::quat localRotation() const { return localRotation_; }
  void setLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
  glm::vec3 localScale() const { return localScale_; }
  void setLocalScale(glm::vec3 s) { localScale_ = s; }
  glm::vec3 localEulerAngles() const;
  void setLocalEulerAngles(glm::vec3 degrees);

  glm::vec3 position() const;
  void setPosition(glm::vec3 world);
  glm::quat rotation() const;
  void setRotation(glm::quat world);
  glm::vec3 eulerAngles() const;
  void setEulerAngles(glm::vec3 degrees);
  glm::vec3 lossyScale() const;
  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const;
  glm::vec3 forward() const;  // +z of the object in world space
  glm::vec3 right() const;
  glm::vec3 up() const;
  void translate(glm::vec3 worldDelta) { setPosition(position() + worldDelta); }
  // Turns the object so that its +z points at target, with its up as close to `up` as possible.
  void lookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});

  // Components, in the order they were added.
  template <class T, class... Args>
  T& addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component& attach(std::unique_ptr<Component> component);

  const std::shared_ptr<LifeFlag>& life() const { return life_; }
  LifeRef lifeRef() const { return LifeRef(life_); }

 private:
  friend class World;
  // Works out activeInHierarchy_ again from the own flag and the parent's state, and when it
  // changed, for the children too; the world lists or unlists started components to match.
  void refreshActive();

  // What a frame reads most (the flags, the parent chain, the transform) fills the first cache
  // line, so a component touching its object costs one fetch.
  World* world_;
  GameObject* parent_ = nullptr;  // the world's hidden root for scene roots
  bool active_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::shared_ptr<LifeFlag> life_ = std::make_shared<LifeFlag>();
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
};

// A handle to an object or a component that turns null once its object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  Ref(T& p) { reset(&p); }

  T* get() const { return life_.alive() && ptr_ ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  void reset(T* p = nullptr);

 private:
  T* ptr_ = nullptr;
  LifeRef life_;
};

}  // namespace engine

#include "platform/component.h"

namespace engine {

template <class T>
void Ref<T>::reset(T* p) {
  ptr_ = p;
  if (!p) {
    life_ = LifeRef();
  } else if constexpr (std::is_base_of_v<GameObject, T>) {
    life_ = p->lifeRef();
  } else {
    life_ = p->gameObject().lifeRef();
  }
}

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
  return static_cast<T&>(attach(makeComponent<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_) {
    if (!isA<T>(*c)) continue;
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c.get());
    else return dynamic_cast<T*>(c.get());  // an interface beside Component
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren() const {
  if (auto* t = getComponent<T>()) return t;
  for (const auto& ch : children_) {
    if (auto* t = ch->getComponentInChildren<T>()) return t;
  }
  return nullptr;
}

}  // namespace engine
