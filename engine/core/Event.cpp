/*
 * Fires scene-bound calls by resolving their names through the type registry, then fires run-time
 * listeners. Invoke works on copies of both lists and hands each bound call to Call, which checks
 * target, method and component in turn and returns false at the first one missing.
 */
#include "engine/core/Event.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

bool Event::Call(const PersistentCall& call) {
  Entity* target = call.target.get();
  if (!target) {
    Log::Warning("event call " + call.component + "." + call.method + " skipped: target is missing");
    return false;
  }
  // The entity is not among its own components, so its one bindable method is handled before the
  // registry lookup.
  if (call.component == "Entity") {
    if (call.method == "SetActive") {
      // A missing or non-boolean argument counts as true.
      target->SetActive(call.argument.is_boolean() ? call.argument.get<bool>() : true);
      return true;
    }
    Log::Error("event call Entity." + call.method + ": no such method");
    return false;
  }
  const TypeInfo* type = TypeRegistry::Get().Find(call.component);
  const MethodInfo* method = type ? type->FindMethod(call.method) : nullptr;
  if (!method) {
    Log::Error("event call " + call.component + "." + call.method + ": no such bindable method");
    return false;
  }
  Component* self = nullptr;
  // Matches the exact registered type, so a component of a derived type is not picked; the first
  // one not pending destruction wins.
  for (const auto& c : target->components())
    if (&c->type() == type && !c->destroyPending() ) {
      self = c.get();
      break;
    }
  if (!self) {
    Log::Warning("event call " + call.component + "." + call.method + " skipped: '" + target->name + "' has no " + call.component);
    return false;
  }
  // Stays null unless the method takes an entity and the argument carries an instance id.
  Entity* entityArg = nullptr;
  if (method->arg == ArgKind::Entity && call.argument.is_object() && call.argument.contains("instance"))
    entityArg = World::Current().FindByInstanceId(call.argument["instance"].get<uint32_t>());
  return Dispatch::Guard("event call", self, [&] { method->call(*self, call.argument, entityArg); });
}

void Event::Invoke() const {
  // Copies: a call may edit this event's lists (e.g. a button rewiring its own listeners).
  const auto calls = calls_;
  const auto listeners = listeners_;
  for (const PersistentCall& call : calls) Call(call);
  for (const auto& [id, fn] : listeners)
    Dispatch::Guard("event listener", nullptr, fn);
}

Event::ListenerId Event::AddListener(std::function<void()> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  // Ids count up from 1 and are not reused after a removal.
  return nextId_++;
}

void Event::RemoveListener(ListenerId id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
}

void Event::RemoveAllListeners() {
  listeners_.clear();
  calls_.clear();
}

}  // namespace engine
