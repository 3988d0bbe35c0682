#pragma once
// Designer-bound events: an ordered list of calls bound in scene data (target entity, component
// type, method name, fixed argument) plus listeners added at run time. An event with no calls is
// simply skipped.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class Entity;

/// One scene-authored call. The argument is kept as written and converted to the method's
/// argument kind when fired.
struct PersistentCall {
  Ref<Entity> target;
  std::string component;  // registered type name, or "Entity" for the entity itself (SetActive)
  std::string method;
  Json argument;          // null for methods without an argument
};

class Event {
 public:
  using ListenerId = int;

  /// Calls every scene-authored call in order, then every run-time listener. A call whose target
  /// is gone or whose method fails is logged and skipped; the others still run.
  void Invoke() const;
  ListenerId AddListener(std::function<void()> fn);
  void RemoveListener(ListenerId id);
  /// Removes the run-time listeners and the scene-authored calls alike.
  void RemoveAllListeners();
  void AddPersistentCall(PersistentCall call) { calls_.push_back(std::move(call)); }
  const std::vector<PersistentCall>& persistentCalls() const { return calls_; }
  size_t listenerCount() const { return listeners_.size(); }
  bool HasListeners() const { return !calls_.empty() || !listeners_.empty(); }

  /// Runs one call (used by Event and by Component::Invoke by name).
  static bool Call(const PersistentCall& call);

 private:
  std::vector<PersistentCall> calls_;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId nextId_ = 1;
};

/// An event whose run-time listeners receive a value (e.g. a slider's new value). Scene-authored
/// calls with a fixed argument use that argument; those without one receive the value.
template <class T>
class EventT {
 public:
  void Invoke(const T& value) const {
    base_.Invoke();
    auto copy = listeners_;
    for (auto& [id, fn] : copy) fn(value);
  }
  int AddListener(std::function<void(const T&)> fn) {
    listeners_.emplace_back(next_, std::move(fn));
    return next_++;
  }
  void RemoveAllListeners() {
    listeners_.clear();
    base_.RemoveAllListeners();
  }
  Event& persistent() { return base_; }
  const Event& persistent() const { return base_; }

 private:
  Event base_;
  std::vector<std::pair<int, std::function<void(const T&)>>> listeners_;
  int next_ = 1;
};

}  // namespace engine
