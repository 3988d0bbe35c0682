#pragma once
// The world: loaded scenes, the component callback lists, routines and the engine systems, driven
// one frame at a time by Frame(). The frame order is documented in docs/engine.md:
//   1. systems' BeginFrame (input poll, UI routing)
//   2. 0..n physics steps: FixedUpdate → systems' PhysicsStep (simulate, contacts, triggers) →
//      routines waiting for the step
//   3. Update → routines waiting for a frame, seconds or a predicate; delayed calls
//   4. systems' Animate (state machines, events, root motion, IK)
//   5. LateUpdate
//   6. systems' Render
//   7. end of frame: deferred destruction, pending scene load or activation

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/WakeQueue.h"

namespace engine {

class SceneManager;
class Template;

/// A module plugged into the frame loop (physics, animation, render, audio, input, navigation).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Lower runs first within each phase.
  virtual int priority() const { return 0; }
  virtual void BeginFrame() {}
  /// Right before each FixedUpdate, Update and LateUpdate pass (after the world's timer wakes):
  /// a system that resumes suspended components (a WakeQueue of its own) does it here, so that
  /// they get the pass that follows. Called often: keep it to a few comparisons.
  virtual void BeforePass() {}
  virtual void PhysicsStep(float dt) {}
  virtual void Animate(float dt) {}
  virtual void Render() {}
  virtual void EndFrame() {}
  virtual void OnSceneLoaded(Scene& scene) {}
  virtual void OnSceneUnloading(Scene& scene) {}
  /// Adds system-specific state of an entity to the dump (e.g. rigid-body velocity).
  virtual void DumpEntity(const Entity& entity, Json& out) {}

 private:
  friend class FrameProfiler;
  mutable int profileSections_[5] = {-1, -1, -1, -1, -1};  // the profiler's section of each phase
};

/// Calls life-cycle hooks with the engine error report: an exception aborts that callback only.
class Dispatch {
 public:
  static void Call(Component& c, void (Component::*hook)(), const char* hookName);
  static void Awake(Component& c);
  static void OnEnable(Component& c);
  static void OnDisable(Component& c);
  static void OnDestroy(Component& c);
  static void CollisionEnter(Component& c, const Collision& col);
  static void CollisionStay(Component& c, const Collision& col);
  static void CollisionExit(Component& c, const Collision& col);
  static void TriggerEnter(Component& c, Collider& other);
  static void TriggerStay(Component& c, Collider& other);
  static void TriggerExit(Component& c, Collider& other);
  static void AnimatorMove(Component& c);
  static void AnimatorIK(Component& c, int layer);
  static void ApplicationPause(Component& c, bool paused);
  static void ApplicationFocus(Component& c, bool focused);
  static void GUI(Component& c);
  /// Runs `fn` with the engine error report; `what` names the callback in the log line.
  static bool Guard(const char* what, const Component* c, const std::function<void()>& fn);
  static void ReportError(const char* what, const Component* c, const char* message);
};

enum class FramePhase { Idle, BeginFrame, FixedStep, Update, Animate, LateUpdate, Render, EndOfFrame };

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world of this process (one at a time). Throws when there is none.
  static World& Current();
  static World* TryCurrent();

  /// Runs one frame that took `realDelta` seconds of real time.
  void Frame(float realDelta);
  FramePhase phase() const { return phase_; }
  bool inFrame() const { return phase_ != FramePhase::Idle; }

  // Scenes.
  SceneManager& scenes() { return *sceneManager_; }
  Scene& activeScene();
  /// Holds entities that survive scene loads.
  Scene& persistentScene() { return *persistent_; }
  /// Creates an empty entity at the origin of the active scene.
  Entity* CreateEntity(std::string name = "Entity");
  void DontDestroyOnLoad(Entity& entity);

  // Spawning. Awake and OnEnable run inside the call; Start waits for the entity's first frame.
  Entity* Instantiate(const Template& t);
  Entity* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);
  /// Deep copy of a live entity with internal references re-pointed to the copy.
  Entity* Instantiate(const Entity& original);
  Entity* Instantiate(const Entity& original, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);

  // Destruction, deferred to the end of the frame (or after `delay` seconds of game time).
  void Destroy(Entity* entity, float delay = 0);
  void Destroy(Component* component, float delay = 0);

  // Lookups among the entities of the loaded scenes.
  template <class T> T* FindObjectOfType(bool includeInactive = false) const;
  template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  Entity* FindWithTag(std::string_view tag) const;
  std::vector<Entity*> FindGameObjectsWithTag(std::string_view tag) const;
  /// Finds an active entity by name, or by a "/"-separated path from a root.
  Entity* Find(std::string_view nameOrPath) const;
  Entity* FindByInstanceId(uint32_t id) const;
  /// Every live entity of the loaded scenes, in instance-id order.
  std::vector<Entity*> AllEntities() const;

  // Systems.
  template <class S> S& GetOrAddSystem();
  template <class S> S* GetSystem() const;
  const std::vector<EngineSystem*>& systems() const { return systemOrder_; }
  /// Calls `fn(EngineSystem*)` for each system in priority order. A system made during the loop
  /// (a hook's first GetOrAddSystem) is not called by it and joins the order when no loop runs.
  template <class F>
  void ForEachSystem(F&& fn) {
    struct Loop {
      World& w;
      explicit Loop(World& world) : w(world) { ++w.systemLoops_; }
      ~Loop() { w.EndSystemLoop(); }
    } loop(*this);
    for (size_t i = 0, n = systemOrder_.size(); i < n; ++i) fn(systemOrder_[i]);
  }

  RoutineScheduler& routines() { return routines_; }

  /// The immediate-mode GUI pass: OnGUI of the enabled components of the active entities of the
  /// active scene, then of the persistent one, in hierarchy order (roots in order, depth first,
  /// each entity's components in order). Components and children added by a hook wait for the
  /// next pass. Once every type present has been through a pass, only the types that override
  /// OnGUI are visited (the others are known by their skip bit), not the whole hierarchy.
  void RunGui();

  /// Tells every component of the loaded scenes that the application went to the background or
  /// came back (OnApplicationPause), or lost or gained focus (OnApplicationFocus).
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationFocus(bool focused);

  // Used by Entity/Component/SceneLoader.
  void OnComponentAttached(Component& c);
  void OnComponentEnabled(Component& c);
  void OnComponentDisabled(Component& c);
  void SuspendComponent(Component& c);
  void SuspendComponentFor(Component& c, float seconds);
  void ResumeComponent(Component& c);
  /// The timer wakes of SuspendUpdatesFor (marks in Time::time() seconds).
  const WakeQueue& timerWakes() const { return timerWakes_; }
  void ForgetComponent(Component& c);
  void RegisterEntity(Entity& e);
  void UnregisterEntity(Entity& e);
  /// While > 0, hooks of new components wait (a scene or template is being built).
  int buildDepth = 0;
  /// Runs Awake/OnEnable for the given (freshly built, active) components in execution order.
  void ActivateBuilt(std::vector<Component*>& built);
  /// Destroys a whole scene's entities now (scene unload): OnDisable/OnDestroy run.
  void DestroySceneNow(Scene& scene);

 private:
  friend class SceneManager;
  friend class SceneLoader;
  // The components of one hook, in call order. Each entry keeps its sort key, so a removal finds
  // its entry by binary search (a removed entry keeps its key with a null component until the
  // list is compacted). Types known not to override the hook are not listed.
  struct CallbackList {
    struct Entry {
      int order;        // the type's executionOrder
      uint32_t id;      // the component's instance id
      Component* c;     // null = removed
      Entity* entity;   // c's entity (fetched ahead of the call)
    };
    explicit CallbackList(uint32_t hookBit) : bit(hookBit) {}
    uint32_t bit;
    std::vector<Entry> items;  // sorted by (order, id)
    std::vector<Component*> pendingAdd;
    bool iterating = false;
    bool hasHoles = false;
    size_t cursor = 0;  // while iterating: the index of the entry being called
    void Add(Component* c);
    /// Add for a resumed component: during the pass, ahead of the cursor it joins this pass.
    void AddResumed(Component* c);
    void Remove(Component* c);
    void Compact();
  };
  void RunList(CallbackList& list, int slot, void (Component::*hook)(), const char* name);
  void FlushStarts();
  /// Timer wakes that are due, then the systems' BeforePass.
  void WakeBeforePass();
  void EndOfFrame();
  void DestroyNow(Entity& e);
  void DestroyNow(Component& c);
  EngineSystem& AddSystem(std::type_index type, std::unique_ptr<EngineSystem> s);
  void InsertSystem(EngineSystem* s);
  void EndSystemLoop();
  template <class T> void CollectOfType(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
  bool CollectGuiComponents();

  std::unique_ptr<SceneManager> sceneManager_;
  std::unique_ptr<Scene> persistent_;
  RoutineScheduler routines_;
  CallbackList update_{kCbUpdate}, fixed_{kCbFixedUpdate}, late_{kCbLateUpdate};
  std::vector<Component*> startQueue_;
  WakeQueue timerWakes_;
  std::vector<Component*> guiList_;  // the GUI pass's components, kept between frames (no allocation)
  // The queues keep each object's lifetime: an object freed before the end of the frame (a scene
  // unload destroys everything at once) reads dead instead of dangling.
  struct Queued { std::shared_ptr<Lifetime> life; Object* object; };
  std::vector<Queued> destroyQueue_;
  std::vector<Queued> componentDestroyQueue_;
  std::vector<Queued> guiRun_;
  struct Delayed { std::shared_ptr<Lifetime> life; Object* object; bool isEntity; double at; };
  std::vector<Delayed> delayedDestroy_;
  std::vector<Delayed> dueDestroy_;  // the frame's due ones, kept between frames (no allocation)
  double delayedEarliest_ = std::numeric_limits<double>::infinity();  // the earliest `at` above (or earlier)
  std::unordered_map<uint32_t, Entity*> byInstanceId_;
  std::unordered_map<const TypeInfo*, std::vector<Component*>> byType_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systemsByType_;
  std::vector<EngineSystem*> systemOrder_;
  std::vector<EngineSystem*> pendingSystems_;  // made during a loop over the systems
  int systemLoops_ = 0;
  FramePhase phase_ = FramePhase::Idle;
  uint64_t seq_ = 0;
  double realStart_ = 0;
};

// ---- template implementations ----

template <class T>
void World::CollectOfType(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  // All instances of one registered type share a dynamic type, so castability is tested once.
  std::vector<Component*> candidates;
  for (const auto& [type, list] : byType_) {
    if (list.empty() || !ComponentCast<T>(list.front())) continue;
    for (Component* c : list) {
      if (c->entity().destroyPending() || c->entity().pendingActivation() || (!includeInactive && !c->entity().activeInHierarchy())) continue;
      candidates.push_back(c);
    }
  }
  // Creation order makes the result deterministic across runs.
  std::sort(candidates.begin(), candidates.end(),
            [](Component* a, Component* b) { return a->instanceId() < b->instanceId(); });
  for (Component* c : candidates) {
    out.push_back(ComponentCast<T>(c));
    if (firstOnly) return;
  }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  std::vector<T*> out;
  CollectOfType<T>(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  CollectOfType<T>(out, includeInactive, false);
  return out;
}

template <class S>
S& World::GetOrAddSystem() {
  auto it = systemsByType_.find(typeid(S));
  if (it != systemsByType_.end()) return static_cast<S&>(*it->second);
  return static_cast<S&>(AddSystem(typeid(S), std::make_unique<S>()));
}

template <class S>
S* World::GetSystem() const {
  auto it = systemsByType_.find(typeid(S));
  return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second.get());
}

}  // namespace engine
