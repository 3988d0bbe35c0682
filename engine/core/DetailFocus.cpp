#include "engine/core/DetailFocus.h"

#include <algorithm>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Enabled foci in enabling order. Safe refs: a world torn down without disabling its components
// leaves dead refs behind, never dangling pointers.
std::vector<Ref<DetailFocus>>& Registered() {
  static std::vector<Ref<DetailFocus>> foci;
  return foci;
}

struct Snapshot {
  uint64_t frame = ~uint64_t{0};
  int count = 0;
  Vector3 points[DetailFocus::kMaxFoci];
};

// The snapshot as it stands, without refreshing it.
Snapshot& Stored() {
  static Snapshot s;
  return s;
}

// The snapshot of this frame, taken on the frame's first question.
Snapshot& Current() {
  Snapshot& s = Stored();
  const uint64_t frame = Time::frameCount();
  if (s.frame != frame) {
    s.frame = frame;
    s.count = 0;
    auto& foci = Registered();
    std::erase_if(foci, [](const Ref<DetailFocus>& f) { return !f; });
    for (const Ref<DetailFocus>& f : foci) {
      if (s.count == DetailFocus::kMaxFoci) break;
      if (!f->isActiveAndEnabled()) continue;
      s.points[s.count++] = f->transform().position();
    }
  }
  return s;
}

}  // namespace

int DetailFocus::Count() { return Current().count; }

Vector3 DetailFocus::Position(int i) {
  const Snapshot& s = Current();
  return (i >= 0 && i < s.count) ? s.points[i] : Vector3{};
}

float DetailFocus::NearestSqr(Vector3 p) {
  const Snapshot& s = Current();
  if (s.count == 0) return 0.0f;
  float best = (s.points[0] - p).sqrMagnitude();
  for (int i = 1; i < s.count; ++i) best = std::min(best, (s.points[i] - p).sqrMagnitude());
  return best;
}

bool DetailFocus::Near(Vector3 p, float radius) { return NearestSqr(p) <= radius * radius; }

bool DetailFocus::OnTurn(uint64_t key, int period) {
  if (period <= 1) return true;
  return (Time::frameCount() + key) % static_cast<uint64_t>(period) == 0;
}

void DetailFocus::OnEnable() {
  auto& foci = Registered();
  for (const Ref<DetailFocus>& f : foci)
    if (f.get() == this) return;
  foci.emplace_back(this);
  Stored().frame = ~uint64_t{0};  // seen from the next question on
}

void DetailFocus::OnDisable() {
  std::erase_if(Registered(), [this](const Ref<DetailFocus>& f) { return !f || f.get() == this; });
  Stored().frame = ~uint64_t{0};
}

void DetailFocus::OnDestroy() { OnDisable(); }

}  // namespace engine
