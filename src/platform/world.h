// The world: one scene, its main loop and the engine services, reached by game code through
// one context object instead of globals. The same world runs headless (tests, benchmarks,
// level checks) and behind the window; the only difference is who feeds input and draws.
//
// One frame, in order (the game's rules depend on it):
//   1. first-frame steps of components created since the last frame (active ones only)
//   2. fixed physics steps from the accumulator: components' physics steps, then trigger events
//   3. per-frame steps
//   4. waiting routines and delayed calls that are due
//   5. tweens advance by the scaled frame duration
//   6. late per-frame steps
//   7. destruction of objects marked for it (and delayed destructions that are due)
//   8. the sounds asked for in the frame start; drawing, the GUI pass, end-of-frame work
//      (screen capture)
// Within a pass, components run in hierarchy order (depth first, parents before children, an
// object's components in the order they were added). The physics, per-frame, late and GUI passes
// visit only components whose kind overrides that hook: each keeps a list that changes with the
// scene, so a frame costs nothing for components without work in it and nothing walks the
// whole scene unless a component with work came in or moved in the hierarchy.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/services.h"
#include "platform/tween.h"

namespace engine {

class ComponentRegistry;
class Navigation;
class Physics;
class Resources;
class Ui;

struct WorldConfig {
  float physicsStep = 0.02f;         // seconds per physics step
  float maxFrameStep = 1.0f / 3.0f;  // longest frame the loop accepts; backlog beyond is dropped
  float frameDuration = 1.0f / 60.0f;  // used by step() without an argument (headless runs)
  glm::ivec2 screenSize{1080, 1920};
  std::filesystem::path dataDir;      // empty: no preferences file (memory only); made absolute
  Storage* storage = nullptr;         // where saves become durable; null: POSIX files. Not owned
  PrefRules prefsRules = nullptr;     // how the game reads its saved keys (PrefsStore::setKeyRules)
  std::filesystem::path resourceDir;  // empty: found at run time (findResourceDir)
  std::string productName = "airport";
  unsigned seed = 1;
  bool developerKeys = true;  // the keyboard's developer tools (coins, pause, screenshots) work
  // The wall clock, for what the game counts while it is not running (game time never comes
  // from it): the system's, or one that starts at wallClockStart (Unix seconds) and runs with
  // game time (tests, replays), or none at all.
  bool systemWallClock = false;
  std::optional<std::int64_t> wallClockStart;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const WorldConfig& config() const { return config_; }

  // --- Scene -------------------------------------------------------------------------------
  // A new, active, empty object: a scene root when parent is null.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  // Scene roots in order.
  std::size_t rootCount() const;
  GameObject* root(std::size_t index) const;
  // Finds an object by its path from the scene roots ("HUD/Canvas/CoinText").
  GameObject* find(std::string_view path) const;
  // How many objects the scene holds: its roots and everything under them.
  std::size_t objectCount() const;

  // Copies a subtree (a template or a live object) into the scene, under parent or as a root,
  // keeping the original's local transform. References inside the subtree point into the copy.
  // The copy's creation steps run inside this call, ordered by creation order.
  GameObject& clone(const GameObject& original, GameObject* parent = nullptr);
  GameObject& clone(const GameObject& original, glm::vec3 position, glm::quat rotation,
                    GameObject* parent = nullptr);
  // Marks an object for destruction at the end of this frame, or after `delay` s of game time.
  void destroy(GameObject& object, float delay = 0.0f);

  // Templates live here: outside the scene, never created, never updated, never drawn.
  GameObject& templateShelf() { return *shelf_; }
  // Runs the creation steps of every active component under the objects that never ran them,
  // as one batch ordered by creation order, then by position in the hierarchy.
  void createSubtree(GameObject& object) { createBatch({&object}); }
  void createBatch(const std::vector<GameObject*>& roots);
  // Moves objects built on the shelf into the scene as roots, creating them as one batch.
  void adoptIntoScene(const std::vector<GameObject*>& roots);
  // Tells `heard` of every component that comes into the scene from now on: with an object
  // cloned or adopted into it, or attached to an object already there. Components that come
  // and go with their objects can be kept in lists this way instead of searched for; one
  // listener at a time (null: none), which must outlive the world or be cleared.
  void setArrivalListener(std::function<void(Component&)> heard) { arrivals_ = std::move(heard); }
  // Removes an object and its children at once; only for objects nothing is iterating over
  // (templates, failed loads). Game code uses destroy().
  void destroyNow(GameObject& object);

  // --- Main loop -----------------------------------------------------------------------------
  void step();                    // one frame of config().frameDuration
  void step(float frameSeconds);  // one frame of the given (unscaled) duration

  double time() const { return time_; }             // game time at this frame
  // Seconds since the Unix epoch by the wall clock of the config; nothing without one.
  std::optional<std::int64_t> wallSeconds() const;
  double fixedTime() const { return fixedTime_; }   // time of the latest physics step
  float deltaTime() const { return inPhysicsStep_ ? physicsStep_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float physicsStep() const { return physicsStep_; }
  void setPhysicsStep(float seconds) { physicsStep_ = seconds; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  long long frameCount() const { return frameCount_; }
  long long physicsStepCount() const { return physicsStepCount_; }
  // How many components the pass visits each frame: started, switched on, alive and with work
  // in it (kinds that do not override the pass's hook are left out).
  std::size_t passSize(Phase phase);
  // How often the pass lists were put in hierarchy order again by walking the scene.
  long long passRebuilds() const { return passRebuilds_; }

  // The app quits or goes to the background: every created component hears onSuspend(), then
  // the preferences store is flushed.
  void suspend();

  // --- Scheduling ----------------------------------------------------------------------------
  void scheduleInvoke(Component& owner, std::string name, float delay);
  void startRoutine(Component& owner, Routine routine);

  // --- Services ------------------------------------------------------------------------------
  Log& log() { return log_; }
  Files& files() { return *files_; }
  PrefsStore& prefs() { return prefs_; }
  Input& input() { return input_; }
  void setInputSource(InputSource* source) { inputSource_ = source; }
  // Records every frame's input as applied, its duration and the screen size (not owned).
  // Also hands the recorder the wall clock the game read at its start, if it read one.
  void setRecorder(InputRecorder* recorder);
  TweenEngine& tweens() { return tweens_; }
  Physics& physics() { return *physics_; }
  // Ways round the obstacles on the floor (platform/navigation.h).
  Navigation& navigation() { return *navigation_; }
  Ui& ui() { return *ui_; }
  Haptics& haptics() { return haptics_; }
  Audio& audio() { return audio_; }
  Analytics& analytics() { return analytics_; }
  ScreenCapture& capture() { return capture_; }
  Random& random() { return random_; }
  ComponentRegistry& registry() { return *registry_; }
  Resources& resources() { return *resources_; }
  glm::ivec2 screenSize() const { return screenSize_; }
  void setScreenSize(glm::ivec2 size) { screenSize_ = size; }

  // Called at step 8 of every frame by a window backend that draws the scene.
  void setDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }

 private:
  friend class GameObject;
  struct Invoke {
    double due;
    Component* owner;
    LifeRef life;
    std::string name;
  };
  struct Running {
    Routine::Handle handle;
    LifeRef life;
  };
  struct DelayedDestroy {
    double due;
    Ref<GameObject> object;
  };

  // A pass's components: started, switched on and alive, with work in the pass, in hierarchy
  // order; one that left is a hole (null) until the list is squeezed.
  struct PassList {
    std::vector<Component*> items;
    std::size_t holes = 0;
  };

  void onAttached(Component& component);
  // Whether an object is under the scene's root (not on the template shelf).
  bool inScene(const GameObject& object) const;
  // Tells the arrival listener of every component in the subtree.
  void announceArrival(GameObject& object);
  // Lists or unlists a component for its passes, to match whether it is started, switched on
  // and alive, and queues a created one switched on before its first frame. Called whenever one
  // of those changes.
  void updateListing(Component& component);
  // An object that stays switched on moved in the hierarchy: its listed components change place.
  void noteMoved(GameObject& object);
  void rebuildPasses();
  template <class Fn>
  void runPass(Phase phase, Fn&& fn);
  void squeezePasses();
  void runFirstFrameSteps();
  void runPhysicsStep();
  void runScheduled();
  void runDestruction();
  // A copy of a subtree on the shelf with its components' fields copied and references remapped.
  GameObject& copyOnShelf(const GameObject& original);
  GameObject& copySubtree(const GameObject& src, GameObject* parent,
                          std::vector<std::pair<const GameObject*, GameObject*>>& map);

  WorldConfig config_;
  Log log_;
  std::unique_ptr<Files> files_;
  PrefsStore prefs_;
  Input input_;
  InputSource* inputSource_ = nullptr;
  InputRecorder* recorder_ = nullptr;
  mutable std::optional<std::int64_t> wallStart_;  // the system clock at game time 0, once read
  InputFrame frameEvents_, appliedEvents_;
  TweenEngine tweens_;
  Haptics haptics_;
  Audio audio_;
  Analytics analytics_;
  ScreenCapture capture_;
  Random random_;
  std::unique_ptr<ComponentRegistry> registry_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Navigation> navigation_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<GameObject> sceneRoot_;
  std::unique_ptr<GameObject> shelf_;

  double time_ = 0.0;
  double fixedTime_ = 0.0;
  double accumulator_ = 0.0;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float physicsStep_ = 0.02f;
  float timeScale_ = 1.0f;
  bool inPhysicsStep_ = false;
  long long frameCount_ = 0;
  long long physicsStepCount_ = 0;
  glm::ivec2 screenSize_{1080, 1920};

  std::array<PassList, kPhaseCount> passes_;
  bool orderDirty_ = false;  // a component with work came in, or one moved: rebuild the lists
  int passDepth_ = 0;
  long long passRebuilds_ = 0;
  std::vector<GameObject*> walkStack_;
  std::vector<std::pair<Component*, LifeRef>> pendingFirstFrame_;
  std::vector<Invoke> invokes_;
  std::vector<Running> routines_;
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::function<void()> drawHook_;
  std::function<void(Component&)> arrivals_;
};

}  // namespace engine
