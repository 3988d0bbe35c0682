#pragma once
// Base of every behaviour attached to an entity. The engine calls the life-cycle hooks in the
// frame order documented in docs/engine.md; a component only pays for the hooks it overrides.

#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace engine {

class Entity;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

/// Callback bits, used to skip hooks a type does not override.
enum CallbackBit : uint32_t {
  kCbUpdate = 1u << 0,
  kCbFixedUpdate = 1u << 1,
  kCbLateUpdate = 1u << 2,
  kCbAnimatorMove = 1u << 3,  // set when the type does not override OnAnimatorMove (root motion left to the animator)
  // Contact and trigger callbacks: the physics module skips entities none of whose components want one.
  kCbCollisionEnter = 1u << 4,
  kCbCollisionStay = 1u << 5,
  kCbCollisionExit = 1u << 6,
  kCbTriggerEnter = 1u << 7,
  kCbTriggerStay = 1u << 8,
  kCbTriggerExit = 1u << 9,
  kCbGUI = 1u << 10,  // the GUI pass (World::RunGui) skips types that do not override OnGUI
};

class Component : public Object {
 public:
  ~Component() override;

  Entity& entity() const { return *entity_; }
  Transform& transform() const;
  const TypeInfo& type() const { return *type_; }

  /// The enabled flag. A disabled component gets no frame, step or late callbacks and its
  /// routines stop; its state is kept and its public methods can still be called.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  /// Enabled and on an entity that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Lookups relative to this component's entity.
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInParent(bool includeInactive = false) const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  bool CompareTag(std::string_view tag) const;

  // Routines and delayed calls (scaled game time).
  /// Starts a routine: it runs synchronously up to its first wait. Refused (logged) when the
  /// component is not active and enabled.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// Calls `fn` after `delay` seconds of game time; cancelled if the component is destroyed or
  /// its entity deactivated.
  void Invoke(std::function<void()> fn, float delay);
  /// Calls a registered bindable method by name after `delay` seconds. False if no such method.
  bool Invoke(std::string_view methodName, float delay);
  void CancelInvoke();
  bool IsInvoking() const;

  // Idle components out of the per-frame passes (docs/engine.md, "Idle components").
  /// Leaves the Update, FixedUpdate and LateUpdate passes until ResumeUpdates (the other hooks,
  /// contacts, animation events, routines and delayed calls go on). A component suspended before
  /// its turn in a running pass misses that turn. Disabling the component, deactivating its
  /// entity or destroying it ends the suspension: enabled again, it gets every hook.
  void SuspendUpdates();
  /// Suspends as SuspendUpdates and resumes by itself before the first pass at or after
  /// `seconds` of game time from now (scaled: at time scale 0 it waits).
  void SuspendUpdatesFor(float seconds);
  /// Back in the passes. Resumed during a pass, it still gets that pass when its place in the
  /// pass order has not been reached yet (as if it had never left), otherwise from the next pass.
  void ResumeUpdates();
  bool updatesSuspended() const { return suspended_; }
  /// Grows on every suspension, resume and end of a suspension (WakeQueue tells stale waits by it).
  uint32_t wakeToken() const { return wakeToken_; }

  bool awakeCalled() const { return awake_; }
  /// Marked for destruction at the end of this frame.
  bool destroyPending() const { return destroyPending_; }
  bool startCalled() const { return started_; }

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { type_->skipMask |= kCbUpdate; }
  virtual void FixedUpdate() { type_->skipMask |= kCbFixedUpdate; }
  virtual void LateUpdate() { type_->skipMask |= kCbLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics callbacks (the physics module delivers them; see docs/engine.md for the rules).
  virtual void OnCollisionEnter(const Collision& /*collision*/) { type_->skipMask |= kCbCollisionEnter; }
  virtual void OnCollisionStay(const Collision& /*collision*/) { type_->skipMask |= kCbCollisionStay; }
  virtual void OnCollisionExit(const Collision& /*collision*/) { type_->skipMask |= kCbCollisionExit; }
  virtual void OnTriggerEnter(Collider& /*other*/) { type_->skipMask |= kCbTriggerEnter; }
  virtual void OnTriggerStay(Collider& /*other*/) { type_->skipMask |= kCbTriggerStay; }
  virtual void OnTriggerExit(Collider& /*other*/) { type_->skipMask |= kCbTriggerExit; }

  // Animation callbacks.
  virtual void OnAnimatorMove() { type_->skipMask |= kCbAnimatorMove; }
  virtual void OnAnimatorIK(int layerIndex) {}

  // Application and immediate-mode GUI callbacks.
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnGUI() { type_->skipMask |= kCbGUI; }

 private:
  friend class Entity;
  friend class Dispatch;
  friend class World;
  friend class SceneLoader;

  Entity* entity_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyPending_ = false;
  bool inStartQueue_ = false;
  bool inLists_ = false;
  bool suspended_ = false;  // SuspendUpdates: out of the per-frame passes while enabled
  uint32_t wakeToken_ = 0;
  uint64_t seq_ = 0;  // creation order, for stable callback order
};

namespace detail {
/// Kinds of TypeInfo::castKinds: not learnt yet, no conversion, a static_cast (the lookup type is
/// a component base of the component's type), a dynamic_cast that succeeds (an interface).
enum : uint8_t { kCastUnknown = 0, kCastNone = 1, kCastStatic = 2, kCastDynamic = 3 };
/// A small number of its own for each type components are looked up as.
uint32_t NewCastSlot();
template <class U>
uint32_t CastSlot() {
  static const uint32_t slot = NewCastSlot();
  return slot;
}
void LearnCast(const TypeInfo& type, uint32_t slot, uint8_t kind);
/// False only when components of `type` are known not to convert to T.
template <class T>
bool MayCast(const TypeInfo& type) {
  const uint32_t slot = CastSlot<std::remove_cv_t<T>>();
  return slot >= type.castKinds.size() || type.castKinds[slot] != kCastNone;
}
}  // namespace detail

/// `c` as a T (its own type, a base of it or an interface it implements), or null: what
/// dynamic_cast gives. Every component of one TypeInfo has the same dynamic type, so the answer is
/// learnt once per component type and lookup type; later lookups that miss cost one table read
/// and hits on component types one static_cast, with no walk of the RTTI.
template <class T>
T* ComponentCast(Component* c) {
  using U = std::remove_cv_t<T>;
  if (!c) return nullptr;
  const TypeInfo& type = c->type();
  const uint32_t slot = detail::CastSlot<U>();
  const uint8_t kind = slot < type.castKinds.size() ? type.castKinds[slot] : uint8_t{detail::kCastUnknown};
  if (kind == detail::kCastNone) return nullptr;
  if constexpr (std::is_base_of_v<Component, U>) {
    if (kind == detail::kCastStatic) return static_cast<U*>(c);
  } else {
    if (kind == detail::kCastDynamic) return dynamic_cast<U*>(c);
  }
  U* p = dynamic_cast<U*>(c);
  constexpr uint8_t hit = std::is_base_of_v<Component, U> ? detail::kCastStatic : detail::kCastDynamic;
  detail::LearnCast(type, slot, p ? hit : uint8_t{detail::kCastNone});
  return p;
}
template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

}  // namespace engine
