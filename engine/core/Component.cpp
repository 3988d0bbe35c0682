/*
 * Implements the component side of enabling, suspension, routines and delayed calls. Most methods
 * forward to the current World, which does the scheduling; SetEnabled also decides when the
 * OnEnable and OnDisable hooks run.
 */
#include "engine/core/Component.h"

#include "engine/core/Entity.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

namespace detail {
uint32_t NewCastSlot() {
  static uint32_t next = 0;
  return next++;
}

void LearnCast(const TypeInfo& type, uint32_t slot, uint8_t kind) {
  // Slots skipped by the growth stay unknown: learning slot 5 in a table of 2 leaves 2 to 4 to be
  // learnt later.
  if (type.castKinds.size() <= slot) type.castKinds.resize(slot + 1, kCastUnknown);
  type.castKinds[slot] = kind;
}
}  // namespace detail

Transform& Component::transform() const { return entity_->transform(); }

bool Component::isActiveAndEnabled() const { return enabled_ && entity_->activeInHierarchy() && !entity_->pendingActivation(); }

bool Component::CompareTag(std::string_view tag) const { return entity_->tag == tag; }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before waking, or while the entity is inactive, only the flag changes and no hook runs.
  if (!awake_ || destroyPending_ || !entity_->activeInHierarchy() || entity_->pendingActivation()) return;
  World& world = World::Current();
  if (value) {
    if (!enabledCalled_) {
      // Set before the hook, so that a SetEnabled(false) made inside OnEnable finds it true and
      // runs OnDisable.
      enabledCalled_ = true;
      Dispatch::OnEnable(*this);
      world.OnComponentEnabled(*this);
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    Dispatch::OnDisable(*this);
    world.OnComponentDisabled(*this);
    // Stops routines only; delayed calls from Invoke stay scheduled, as the last flag is false.
    world.routines().StopAll(*this, true, false);
  }
}

void Component::SuspendUpdates() { World::Current().SuspendComponent(*this); }

void Component::SuspendUpdatesFor(float seconds) { World::Current().SuspendComponentFor(*this, seconds); }

void Component::ResumeUpdates() {
  if (suspended_) World::Current().ResumeComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!isActiveAndEnabled() || destroyPending_) {
    Log::Warning("StartRoutine refused: " + type_->name + " on '" + entity_->name + "' is not active and enabled");
    return 0;
  }
  return World::Current().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { World::Current().routines().Stop(handle); }

void Component::StopAllRoutines() { World::Current().routines().StopAll(*this, true, false); }

void Component::Invoke(std::function<void()> fn, float delay) {
  World::Current().routines().Schedule(*this, std::move(fn), delay);
}

bool Component::Invoke(std::string_view methodName, float delay) {
  // The name is resolved now, so a wrong one fails at once instead of after the delay.
  const MethodInfo* m = type_->FindMethod(methodName);
  if (!m || m->arg != ArgKind::None) {
    Log::Error("Invoke: " + type_->name + " has no bindable method '" + std::string(methodName) + "' without argument");
    return false;
  }
  Invoke([this, m] { m->call(*this, Json(), nullptr); }, delay);
  return true;
}

// The flags mirror StopAllRoutines: routines go on, delayed calls are dropped.
void Component::CancelInvoke() { World::Current().routines().StopAll(*this, false, true); }

bool Component::IsInvoking() const { return World::Current().routines().HasInvokes(*this); }

}  // namespace engine
