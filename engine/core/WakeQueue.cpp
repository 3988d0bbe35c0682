#include "engine/core/WakeQueue.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {
// std::push_heap keeps the largest first: order by the later mark to keep the earliest on top.
bool Later(const auto& a, const auto& b) { return a.mark > b.mark; }
}  // namespace

void WakeQueue::SuspendUntil(Component& c, double mark) {
  c.SuspendUpdates();
  heap_.push_back({mark, Ref<Component>(&c), c.wakeToken()});
  std::push_heap(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) { return Later(a, b); });
}

size_t WakeQueue::Advance(double value) {
  size_t resumed = 0;
  while (!heap_.empty() && heap_.front().mark <= value) {
    std::pop_heap(heap_.begin(), heap_.end(), [](const Entry& a, const Entry& b) { return Later(a, b); });
    Entry e = std::move(heap_.back());
    heap_.pop_back();
    Component* c = e.component.get();
    if (!c || !c->updatesSuspended() || c->wakeToken() != e.token) continue;  // cancelled since
    c->ResumeUpdates();
    ++resumed;
  }
  return resumed;
}

double WakeQueue::nextMark() const {
  return heap_.empty() ? std::numeric_limits<double>::infinity() : heap_.front().mark;
}

}  // namespace engine
