#include "platform/world.h"

#include <chrono>

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace engine {

namespace {

// A relative data folder is taken from the working directory once, here: the paths built from it
// then mean the same to every service, the save files' own relative paths included.
WorldConfig withAbsoluteDataDir(WorldConfig config) {
  std::error_code ec;
  if (!config.dataDir.empty() && config.dataDir.is_relative()) {
    auto absolute = std::filesystem::absolute(config.dataDir, ec);
    if (!ec) config.dataDir = std::move(absolute);
  }
  return config;
}

}  // namespace

World::World(WorldConfig config)
    : config_(withAbsoluteDataDir(std::move(config))),
      // JSON save files live in their own folder, so wiping them never touches the preferences.
      files_(std::make_unique<Files>(config_.dataDir.empty() ? config_.dataDir : config_.dataDir / "saves",
                                     config_.storage ? *config_.storage : posixStorage())),
      registry_(std::make_unique<ComponentRegistry>()),
      physics_(std::make_unique<Physics>(*this)),
      navigation_(std::make_unique<Navigation>()),
      ui_(std::make_unique<Ui>(*this)),
      sceneRoot_(std::make_unique<GameObject>(*this, "")),
      shelf_(std::make_unique<GameObject>(*this, "")) {
  physicsStep_ = config_.physicsStep;
  screenSize_ = config_.screenSize;
  shelf_->setActiveFlag(false);
  random_.seed(config_.seed);
  analytics_.setLog(&log_);
  capture_.setLog(&log_);
  tweens_.setLogger([this](const std::string& line) { log_.write(line); });
  resources_ = std::make_unique<Resources>(
      *this, config_.resourceDir.empty() ? findResourceDir() : config_.resourceDir);
  registerEngineComponents(*registry_);
  prefs_.setKeyRules(config_.prefsRules);
  if (!config_.dataDir.empty()) {
    prefs_.open(config_.dataDir / "prefs.json", log_, config_.storage ? *config_.storage : posixStorage());
    for (const auto& stale : removeStaleTempFiles(files_->dataPath())) {
      log_.write("files: removed " + stale.string() + ", left by a write that was cut short");
    }
  }
  haptics_.useStore(&prefs_);
  audio_.setLog(&log_);
  audio_.useStore(&prefs_);
  audio_.setSeed(config_.seed);
}

World::~World() {
  // Objects go first: their components may still talk to services while being torn down.
  sceneRoot_.reset();
  shelf_.reset();
  for (auto& r : routines_) r.handle.destroy();
}

// --- Scene ---------------------------------------------------------------------------------

GameObject& World::createObject(std::string name, GameObject* parent) {
  GameObject* p = parent ? parent : sceneRoot_.get();
  p->children_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *p->children_.back();
  o.parent_ = p;
  o.activeInHierarchy_ = p->activeInHierarchy_;
  return o;
}

std::size_t World::rootCount() const { return sceneRoot_->childCount(); }
GameObject* World::root(std::size_t index) const { return sceneRoot_->child(index); }
GameObject* World::find(std::string_view path) const { return sceneRoot_->find(path); }

namespace {
std::size_t subtreeSize(const GameObject& o) {
  std::size_t n = 1;
  for (std::size_t i = 0; i < o.childCount(); ++i) n += subtreeSize(*o.child(i));
  return n;
}
}  // namespace

std::size_t World::objectCount() const { return subtreeSize(*sceneRoot_) - 1; }

GameObject& World::copySubtree(const GameObject& src, GameObject* parent,
                               std::vector<std::pair<const GameObject*, GameObject*>>& map) {
  GameObject& dst = createObject(src.name_, parent);
  dst.tag_ = src.tag_;
  dst.setActiveFlag(src.active_);
  dst.localPosition_ = src.localPosition_;
  dst.localRotation_ = src.localRotation_;
  dst.localScale_ = src.localScale_;
  map.emplace_back(&src, &dst);
  for (const auto& c : src.children_) {
    if (!c->destroyed()) copySubtree(*c, &dst, map);
  }
  return dst;
}

GameObject& World::copyOnShelf(const GameObject& original) {
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  // Built on the shelf so nothing is created before the references are remapped.
  GameObject& copy = copySubtree(original, shelf_.get(), pairs);
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> comps;
  for (auto [from, to] : pairs) {
    map.add(from, to);
    for (const auto& c : from->components_) {
      const KindInfo* kind = registry_->kindOf(*c);
      if (!kind) {
        log_.write("clone: component of an unregistered kind on \"" + from->path() + "\" was not copied");
        continue;
      }
      auto made = kind->make();
      made->object_ = to;
      Component& m = *made;
      to->components_.push_back(std::move(made));
      map.add(c.get(), &m);
      comps.emplace_back(c.get(), &m);
    }
  }
  for (auto [from, to] : comps) {
    for (const auto& f : registry_->kindOf(*from)->fields) f.copy(*to, *from, map);
  }
  return copy;
}

GameObject& World::clone(const GameObject& original, GameObject* parent) {
  GameObject& copy = copyOnShelf(original);
  copy.setParent(parent, false);  // runs the creation steps when the copy lands active
  return copy;
}

GameObject& World::clone(const GameObject& original, glm::vec3 position, glm::quat rotation,
                         GameObject* parent) {
  GameObject& copy = copyOnShelf(original);
  // Placed before it enters the scene, so its creation steps already see where it stands.
  copy.setPosition(position);
  copy.setRotation(rotation);
  copy.setParent(parent, true);
  return copy;
}

std::optional<std::int64_t> World::wallSeconds() const {
  if (config_.wallClockStart) return *config_.wallClockStart + static_cast<std::int64_t>(time_);
  if (!config_.systemWallClock) return std::nullopt;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!wallStart_) {
    wallStart_ = now - static_cast<std::int64_t>(time_);
    if (recorder_) recorder_->noteClock(*wallStart_);
  }
  return now;
}

void World::setRecorder(InputRecorder* recorder) {
  recorder_ = recorder;
  if (recorder_ && wallStart_) recorder_->noteClock(*wallStart_);
}

bool World::inScene(const GameObject& object) const {
  const GameObject* o = &object;
  while (o->parent_) o = o->parent_;
  return o == sceneRoot_.get();
}

void World::announceArrival(GameObject& object) {
  if (!arrivals_) return;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components_) arrivals_(*c);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

void World::onAttached(Component& component) {
  if (component.object_->activeInHierarchy()) createSubtree(*component.object_);
}

void World::adoptIntoScene(const std::vector<GameObject*>& roots) {
  auto& to = sceneRoot_->children_;
  to.reserve(to.size() + roots.size());
  // A file's roots are usually the last children of the shelf they were built on, in order:
  // moved over as they are, without a table of them.
  GameObject* shelf = roots.empty() ? nullptr : roots.front()->parent_;
  bool inOrder = shelf && shelf != sceneRoot_.get() && shelf->children_.size() >= roots.size();
  const std::size_t first = inOrder ? shelf->children_.size() - roots.size() : 0;
  for (std::size_t i = 0; i < roots.size() && inOrder; ++i) inOrder = shelf->children_[first + i].get() == roots[i];
  if (inOrder) {
    for (std::size_t i = first; i < shelf->children_.size(); ++i) to.push_back(std::move(shelf->children_[i]));
    shelf->children_.resize(first);
  } else {
    // Otherwise one pass over each parent's children, however many roots there are.
    std::unordered_set<const GameObject*> moving(roots.begin(), roots.end());
    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> taken;
    std::unordered_set<GameObject*> parents;
    for (GameObject* r : roots) parents.insert(r->parent_);
    for (GameObject* parent : parents) {
      std::erase_if(parent->children_, [&](std::unique_ptr<GameObject>& c) {
        if (!moving.count(c.get())) return false;
        const GameObject* key = c.get();
        taken.emplace(key, std::move(c));
        return true;
      });
    }
    for (GameObject* r : roots) to.push_back(std::move(taken.at(r)));
  }
  for (GameObject* r : roots) {
    r->parent_ = sceneRoot_.get();
    r->refreshActive();
  }
  for (GameObject* r : roots) announceArrival(*r);
  createBatch(roots);
}

void World::createBatch(const std::vector<GameObject*>& roots) {
  std::vector<Component*> batch;
  std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy() || o->destroyed()) continue;
    for (const auto& c : o->components_) {
      if (!c->created_) batch.push_back(c.get());
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  std::stable_sort(batch.begin(), batch.end(),
                   [](const Component* a, const Component* b) { return a->creationOrder() < b->creationOrder(); });
  for (Component* c : batch) {
    // A creation step earlier in the batch may have switched this one's object off.
    if (c->created_ || !c->active()) continue;
    c->created_ = true;
    c->awaitingStart_ = true;
    pendingFirstFrame_.emplace_back(c, c->object_->lifeRef());
    c->onCreate();
  }
}

void World::destroy(GameObject& object, float delay) {
  if (delay > 0.0f) {
    delayedDestroys_.push_back({time_ + delay, Ref<GameObject>(object)});
    return;
  }
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  destroyQueue_.emplace_back(object);
}

void World::destroyNow(GameObject& object) {
  std::vector<GameObject*> all;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    all.push_back(o);
    for (const auto& c : o->children_) stack.push_back(c.get());
  }
  for (GameObject* o : all) {
    for (const auto& c : o->components_) {
      if (c->created_) c->onDestroyed();
    }
  }
  for (GameObject* o : all) o->life_->end();
  for (GameObject* o : all) {
    for (const auto& c : o->components_) updateListing(*c);
  }
  // From the back: objects just built (a failed load) are the last children of the shelf.
  auto& sib = object.parent_->children_;
  auto it = std::find_if(sib.rbegin(), sib.rend(), [&](const auto& p) { return p.get() == &object; });
  if (it != sib.rend()) sib.erase(std::next(it).base());
}

// --- Main loop -------------------------------------------------------------------------------

void World::updateListing(Component& c) {
  const bool on = c.object_->activeInHierarchy_ && c.object_->life_->alive();
  if (on && c.created_ && !c.started_ && !c.awaitingStart_) {
    c.awaitingStart_ = true;
    pendingFirstFrame_.emplace_back(&c, c.object_->lifeRef());
  }
  const bool listed = c.started_ && on;
  if (listed == c.listed_) return;
  c.listed_ = listed;
  if (c.phases_ == 0) return;
  if (listed) {
    // Its place in the hierarchy order is found when the lists are next rebuilt.
    orderDirty_ = true;
    return;
  }
  for (std::size_t phase = 0; phase < passes_.size(); ++phase) {
    std::uint32_t& slot = c.phaseSlot_[phase];
    if (slot == Component::kNoSlot) continue;
    passes_[phase].items[slot] = nullptr;
    ++passes_[phase].holes;
    slot = Component::kNoSlot;
  }
}

void World::noteMoved(GameObject& object) {
  if (orderDirty_ || !object.activeInHierarchy_) return;
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components_) {
      if (c->listed_ && c->phases_ != 0) {
        orderDirty_ = true;
        return;
      }
    }
    for (const auto& ch : o->children_) stack.push_back(ch.get());
  }
}

void World::rebuildPasses() {
  orderDirty_ = false;
  ++passRebuilds_;
  for (PassList& list : passes_) {
    for (Component* c : list.items) {
      if (c) c->phaseSlot_.fill(Component::kNoSlot);
    }
    list.items.clear();
    list.holes = 0;
  }
  // Depth first, parents before children, components in the order they were added: the order
  // every pass has always had. Switched-off branches are skipped whole.
  std::vector<GameObject*>& stack = walkStack_;
  stack.assign(1, sceneRoot_.get());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy_) continue;
    for (const auto& c : o->components_) {
      if (!c->listed_) continue;
      for (std::size_t phase = 0; phase < passes_.size(); ++phase) {
        if (!(c->phases_ & (1u << phase))) continue;
        c->phaseSlot_[phase] = static_cast<std::uint32_t>(passes_[phase].items.size());
        passes_[phase].items.push_back(c.get());
      }
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
}

template <class Fn>
void World::runPass(Phase phase, Fn&& fn) {
  if (orderDirty_ && passDepth_ == 0) rebuildPasses();
  PassList& list = passes_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(phase)))];
  // The length is taken first: anything switched on or made during the pass waits for the next
  // pass, and a component switched off or destroyed during the pass has left a hole by its turn.
  const std::size_t n = list.items.size();
  ++passDepth_;
  for (std::size_t i = 0; i < n; ++i) {
    // A big scene does not fit in the caches: fetch the components well ahead (a memory
    // round trip takes a few dozen turns) and their objects half as far, once the component
    // (holding the object's address) has arrived: the object's start and its transform, which
    // may lie on the next line.
    if (i + 64 < n && list.items[i + 64]) __builtin_prefetch(list.items[i + 64]);
    if (i + 32 < n && list.items[i + 32]) {
      const GameObject* o = list.items[i + 32]->object_;
      __builtin_prefetch(o);
      __builtin_prefetch(&o->localScale_);
    }
    if (Component* c = list.items[i]) fn(*c);
  }
  --passDepth_;
}

void World::squeezePasses() {
  if (passDepth_ > 0 || orderDirty_) return;
  for (std::size_t index = 0; index < passes_.size(); ++index) {
    PassList& list = passes_[index];
    // Holes are squeezed out once they are an eighth of the list, so the cost stays with the
    // components that come and go.
    if (list.holes == 0 || list.holes * 8 < list.items.size()) continue;
    std::size_t w = 0;
    for (Component* c : list.items) {
      if (!c) continue;
      c->phaseSlot_[index] = static_cast<std::uint32_t>(w);
      list.items[w++] = c;
    }
    list.items.resize(w);
    list.holes = 0;
  }
}

std::size_t World::passSize(Phase phase) {
  if (orderDirty_ && passDepth_ == 0) rebuildPasses();
  const PassList& list = passes_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(phase)))];
  return list.items.size() - list.holes;
}

void World::runFirstFrameSteps() {
  // Components created during a first-frame step get theirs in this same pass. One switched off
  // by now leaves the queue and comes back when it is switched on (see updateListing).
  for (std::size_t i = 0; i < pendingFirstFrame_.size(); ++i) {
    auto [c, life] = pendingFirstFrame_[i];
    if (!life.alive() || c->started_) continue;
    c->awaitingStart_ = false;
    if (!c->active()) continue;
    c->started_ = true;
    updateListing(*c);
    c->onFirstFrame();
  }
  pendingFirstFrame_.clear();
}

void World::runPhysicsStep() {
  inPhysicsStep_ = true;
  fixedTime_ += physicsStep_;
  ++physicsStepCount_;
  runPass(kPhysicsPhase, [](Component& c) { c.onPhysicsStep(); });
  physics_->step();
  inPhysicsStep_ = false;
}

void World::step() { step(config_.frameDuration); }

void World::step(float frameSeconds) {
  ++frameCount_;
  unscaledDeltaTime_ = std::clamp(frameSeconds, 0.0f, config_.maxFrameStep);
  deltaTime_ = unscaledDeltaTime_ * timeScale_;
  time_ += deltaTime_;
  frameEvents_.clear();
  if (inputSource_) inputSource_->poll(static_cast<int>(frameCount_), frameEvents_);
  if (frameEvents_.screen) screenSize_ = *frameEvents_.screen;
  input_.apply(frameEvents_, recorder_ ? &appliedEvents_ : nullptr);
  if (recorder_) recorder_->record(static_cast<int>(frameCount_), appliedEvents_, unscaledDeltaTime_, screenSize_);
  ui_->beginFrame();

  runFirstFrameSteps();

  accumulator_ += deltaTime_;
  const int maxSteps = std::max(1, static_cast<int>(config_.maxFrameStep / physicsStep_ + 1e-4f));
  int steps = 0;
  while (physicsStep_ > 0.0f && accumulator_ + 1e-9 >= physicsStep_ && steps < maxSteps) {
    accumulator_ -= physicsStep_;
    ++steps;
    runPhysicsStep();
  }
  if (steps == maxSteps && accumulator_ >= physicsStep_) accumulator_ = 0.0;

  runPass(kFramePhase, [](Component& c) { c.onFrame(); });
  runScheduled();
  tweens_.update(deltaTime_);
  runPass(kLateFramePhase, [](Component& c) { c.onLateFrame(); });
  runDestruction();

  audio_.update(time_, unscaledDeltaTime_);
  if (drawHook_) drawHook_();
  runPass(kGuiPhase, [](Component& c) { c.onGui(); });
  // Also when a pass did not run (no physics step while paused), so holes never pile up.
  squeezePasses();
  capture_.endOfFrame();
  prefs_.tick(unscaledDeltaTime_);
}

void World::suspend() {
  std::vector<Component*> all;
  std::vector<GameObject*> stack{sceneRoot_.get()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components_)
      if (c->created_) all.push_back(c.get());
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  for (Component* c : all) c->onSuspend();
  prefs_.flush();
}

// --- Scheduling ------------------------------------------------------------------------------

void World::scheduleInvoke(Component& owner, std::string name, float delay) {
  const bool known = std::any_of(owner.actions_.begin(), owner.actions_.end(),
                                 [&](const auto& a) { return a.first == name; });
  if (!known) {
    log_.write("invoke: \"" + owner.object_->path() + "\" has no operation named \"" + name + "\"");
    return;
  }
  invokes_.push_back({time_ + delay, &owner, owner.object_->lifeRef(), std::move(name)});
}

void World::startRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  h.promise().world = this;
  h.resume();  // runs up to its first wait
  if (h.done()) {
    h.destroy();
    return;
  }
  routines_.push_back({h, owner.object_->lifeRef()});
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wakeTime = p.world->time() + seconds;
  p.yieldedFrame = p.world->frameCount();
}

void World::runScheduled() {
  if (timeScale_ > 0.0f) {
    // Routines: each resumes at most once per frame, and never in the frame it went to sleep.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Running r = routines_[i];
      if (!r.handle || r.handle.done()) continue;
      if (!r.life.alive()) continue;
      auto& p = r.handle.promise();
      if (p.yieldedFrame == frameCount_ || p.wakeTime > time_ + 1e-9) continue;
      r.handle.resume();
    }
    std::erase_if(routines_, [](Running& r) {
      if (r.handle.done() || !r.life.alive()) {
        r.handle.destroy();
        return true;
      }
      return false;
    });

    // Delayed calls, in order of their due time; calls scheduled now wait for a later frame.
    std::vector<Invoke> due;
    for (auto it = invokes_.begin(); it != invokes_.end();) {
      if (it->due <= time_ + 1e-9) {
        due.push_back(std::move(*it));
        it = invokes_.erase(it);
      } else {
        ++it;
      }
    }
    std::stable_sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) { return a.due < b.due; });
    for (const Invoke& inv : due) {
      if (!inv.life.alive()) continue;
      for (const auto& [name, fn] : inv.owner->actions_) {
        if (name == inv.name) {
          fn();
          break;
        }
      }
    }
  }
}

void World::runDestruction() {
  for (auto it = delayedDestroys_.begin(); it != delayedDestroys_.end();) {
    if (it->due <= time_ + 1e-9) {
      if (GameObject* o = it->object.get()) destroy(*o);
      it = delayedDestroys_.erase(it);
    } else {
      ++it;
    }
  }
  // Destroying can queue more (a component's onDestroyed may destroy others).
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : queue) {
      if (GameObject* o = ref.get()) destroyNow(*o);
    }
  }
}

}  // namespace engine
