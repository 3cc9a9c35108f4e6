/*
 * Keeps the tree of game objects, in which each parent owns its children, and the components
 * attached to them. Transforms are stored relative to the parent, and world values are worked out
 * on request by walking up. Those walks stop below the topmost, parentless object, so its own
 * transform does not count. Changes of active state, parent or components are passed on to the
 * world, which updates its listings and runs the creation steps.
 */
#include "platform/object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// Makes every LifeRef to this object report dead, even if something still shares the flag.
GameObject::~GameObject() { life_->end(); }

void GameObject::refreshActive() {
  // Reads the parent's cached result, so a change has to travel from the top down, as the
  // recursion below does.
  const bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
  // Children depend on this object only through this value, so when it is unchanged the whole
  // subtree can be skipped.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (const auto& c : components_) world_->updateListing(*c);
  for (const auto& ch : children_) ch->refreshActive();
}

void GameObject::setActiveFlag(bool active) {
  active_ = active;
  refreshActive();
}

void GameObject::setActive(bool active) {
  if (active_ == active) return;
  setActiveFlag(active);
  // Under an inactive parent only the flag is kept; the creation steps wait until the object is
  // active in the hierarchy.
  if (active && activeInHierarchy_) world_->createSubtree(*this);
}

GameObject* GameObject::parent() const {
  if (!parent_ || !parent_->parent_) return nullptr;  // the hidden scene root or template shelf
  return parent_;
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::size_t GameObject::siblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (std::size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() == this) return i;
  }
  return 0;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
  GameObject* target = parent ? parent : world_->sceneRoot_.get();
  // A null parent means the scene root. Moving an object under itself or its own descendant is
  // refused, as it would make a cycle of owners.
  if (target == parent_ || target == this || target->isDescendantOf(*this)) return;
  // Read before the move, because these values depend on the old parents.
  const glm::vec3 pos = position();
  const glm::quat rot = rotation();
  const glm::vec3 scl = lossyScale();

  // From the back: a fresh clone is the last child of the shelf, which holds every template and
  // everything a level file is building.
  const bool arriving = world_->arrivals_ && !world_->inScene(*this) && world_->inScene(*target);
  auto& from = parent_->children_;
  auto it = std::find_if(from.rbegin(), from.rend(), [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  // A reverse iterator's base() is one element further on, so next(it).base() is the element
  // itself. Its pointer was moved out above, so the erase destroys no object.
  from.erase(std::next(it).base());
  parent_ = target;
  target->children_.push_back(std::move(self));
  const bool wasActive = activeInHierarchy_;
  refreshActive();
  if (wasActive) world_->noteMoved(*this);

  if (keepWorld) {
    setPosition(pos);
    setRotation(rot);
    // A world scale of 6 under a parent scale of 2 becomes a local 3. An axis where the parent
    // scale is 0 cannot be divided and takes the world scale as it is.
    const glm::vec3 ps = target->parent_ ? target->lossyScale() : glm::vec3(1.0f);
    localScale_ = glm::vec3(ps.x != 0 ? scl.x / ps.x : scl.x, ps.y != 0 ? scl.y / ps.y : scl.y,
                            ps.z != 0 ? scl.z / ps.z : scl.z);
  }
  // Announced before the creation steps, which may clone more into it that announce themselves.
  if (arriving) world_->announceArrival(*this);
  if (activeInHierarchy_) world_->createSubtree(*this);
}

// Walks from this object one name at a time. Empty parts and "." are skipped, so "/a//b" equals
// "a/b" and an empty path gives this object. Among children with the same name, the first not
// destroyed wins.
GameObject* GameObject::find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      if (!cur) return nullptr;
      continue;
    }
    const GameObject* next = nullptr;
    for (const auto& c : cur->children_) {
      if (c->name_ == part && !c->destroyed()) {
        next = c.get();
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  // The topmost object's name is left out, so a child B of scene object A gives "A/B".
  if (!parent_ || !parent_->parent_) return name_;
  return parent_->path() + "/" + name_;
}

bool GameObject::isDescendantOf(const GameObject& ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_) {
    if (o == &ancestor) return true;
  }
  return false;
}

glm::vec3 GameObject::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void GameObject::setLocalEulerAngles(glm::vec3 d) { localRotation_ = glm::quat(glm::radians(d)); }

glm::mat4 GameObject::localMatrix() const {
  // Applied to a point from right to left: scale, then rotation, then translation.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

glm::mat4 GameObject::worldMatrix() const {
  glm::mat4 m = localMatrix();
  for (const GameObject* o = parent_; o && o->parent_; o = o->parent_) m = o->localMatrix() * m;
  return m;
}

glm::vec3 GameObject::position() const {
  if (!parent_ || !parent_->parent_) return localPosition_;
  // An object's own rotation and scale do not move its origin, so only the parent's matrix is
  // needed.
  return glm::vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

void GameObject::setPosition(glm::vec3 world) {
  if (!parent_ || !parent_->parent_) {
    localPosition_ = world;
    return;
  }
  localPosition_ = glm::vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f));
}

glm::quat GameObject::rotation() const {
  glm::quat q = localRotation_;
  for (const GameObject* o = parent_; o && o->parent_; o = o->parent_) q = o->localRotation_ * q;
  return q;
}

void GameObject::setRotation(glm::quat world) {
  if (!parent_ || !parent_->parent_) {
    localRotation_ = glm::normalize(world);
    return;
  }
  // World rotation is parent * local, so local is inverse(parent) * world. Normalizing keeps
  // rounding errors from building up.
  localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * world);
}

glm::vec3 GameObject::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void GameObject::setEulerAngles(glm::vec3 d) { setRotation(glm::quat(glm::radians(d))); }

glm::vec3 GameObject::lossyScale() const {
  glm::vec3 s = localScale_;
  // Multiplies axis by axis and ignores rotations between the levels, so it is only approximate
  // below a rotated parent with uneven scale.
  for (const GameObject* o = parent_; o && o->parent_; o = o->parent_) s *= o->localScale_;
  return s;
}

glm::vec3 GameObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 GameObject::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 GameObject::up() const { return rotation() * glm::vec3(0, 1, 0); }

void GameObject::lookAt(glm::vec3 target, glm::vec3 up) {
  const glm::vec3 dir = target - position();
  // A target at the object's own position gives no direction to normalize, so the rotation stays.
  if (glm::dot(dir, dir) < 1e-12f) return;
  glm::vec3 f = glm::normalize(dir);
  glm::vec3 u = up;
  // An up vector along the view direction leaves the sideways axis undefined. Looking straight up
  // with up = (0, 1, 0) gives a dot product of 1, so +z takes over.
  if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = glm::vec3(0, 0, 1);
  // glm's quatLookAt looks down -z; our objects face +z.
  setRotation(glm::quatLookAtLH(f, u));
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
  // Set before the world hears of the component, which reaches its world through this pointer.
  component->object_ = this;
  // Stays valid as the list grows, because only the owning pointers move, not the component.
  Component& ref = *component;
  components_.push_back(std::move(component));
  if (world_->arrivals_ && world_->inScene(*this)) world_->arrivals_(ref);
  world_->onAttached(ref);
  return ref;
}

// --- Component ------------------------------------------------------------------------------

std::uint32_t newKindNumber() {
  static std::uint32_t next = 0;
  // Incremented before it is returned, so the first number is 1.
  return ++next;
}

World& Component::world() const { return object_->world(); }
// The template shelf is inactive, so templates never count as active.
bool Component::active() const { return object_->activeInHierarchy(); }

bool Component::hasAction(std::string_view name) const {
  return std::any_of(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == name; });
}

void Component::invoke(std::string_view name, float delay) {
  // The name is copied into a string because the caller's view may be gone when the delay ends.
  object_->world().scheduleInvoke(*this, std::string(name), delay);
}

void Component::startRoutine(Routine routine) { object_->world().startRoutine(*this, std::move(routine)); }

void Component::bindAction(std::string name, std::function<void()> action) {
  // Binding a name again adds a second entry and does not replace the first.
  actions_.emplace_back(std::move(name), std::move(action));
}

}  // namespace engine
