#pragma once
// Suspended components waiting for a growing quantity to reach their mark: game time (the
// world's timer wakes, Component::SuspendUpdatesFor), or anything else that only grows, such as
// the distance a player has travelled (a component far from the player sleeps until the player
// could have come near). Whoever owns a queue advances it with the quantity's current value from
// an EngineSystem's BeforePass, so that the components it resumes join the pass that follows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class WakeQueue {
 public:
  /// Suspends `c`'s per-frame hooks (Component::SuspendUpdates) until Advance reaches `mark`.
  /// A later suspension, resume, disable or destruction of `c` cancels this wait.
  void SuspendUntil(Component& c, double mark);
  /// Resumes every component still waiting whose mark is at most `value`, earliest mark first.
  /// Returns how many were resumed.
  size_t Advance(double value);
  /// The earliest mark waited for (cancelled waits included), or +inf when empty.
  double nextMark() const;
  /// Entries held, cancelled ones included until they come up.
  size_t size() const { return heap_.size(); }
  void Clear() { heap_.clear(); }

 private:
  struct Entry {
    double mark;
    Ref<Component> component;
    uint32_t token;  // the component's wake token when it was suspended here
  };
  std::vector<Entry> heap_;  // a min-heap on mark
};

}  // namespace engine
