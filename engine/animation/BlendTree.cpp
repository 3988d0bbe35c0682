#include "engine/animation/BlendTree.h"

#include <algorithm>

#include "engine/core/Mathf.h"

namespace engine {

void BlendTree::Weights(float x, float y, std::vector<float>& out) const {
  out.assign(children.size(), 0.0f);
  WeightsInto(x, y, out.data());
}

void BlendTree::WeightsInto(float x, float y, float* out) const {
  const size_t n = children.size();
  if (n == 0) return;
  if (n == 1) {
    out[0] = 1.0f;
    return;
  }
  if (type == Type::Simple1D) {
    if (x <= children.front().threshold) {
      out[0] = 1.0f;
      return;
    }
    if (x >= children.back().threshold) {
      out[n - 1] = 1.0f;
      return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      const float a = children[i].threshold, b = children[i + 1].threshold;
      if (x >= a && x <= b) {
        const float t = b > a ? (x - a) / (b - a) : 0.0f;
        out[i] = 1.0f - t;
        out[i + 1] = t;
        return;
      }
    }
    return;
  }
  // Freeform cartesian gradient bands: each child's influence falls off linearly towards every
  // other child; the smallest falloff wins, then the weights are normalised.
  const Vector2 p{x, y};
  float total = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const Vector2 pi = children[i].position;
    float w = 1.0f;
    for (size_t j = 0; j < n && w > 0.0f; ++j) {
      if (j == i) continue;
      const Vector2 d{children[j].position.x - pi.x, children[j].position.y - pi.y};
      const float len2 = d.x * d.x + d.y * d.y;
      if (len2 <= 0.0f) continue;
      const float h = 1.0f - ((p.x - pi.x) * d.x + (p.y - pi.y) * d.y) / len2;
      w = Mathf::Min(w, Mathf::Clamp01(h));
    }
    out[i] = w;
    total += w;
  }
  if (total > 0.0f) {
    for (size_t i = 0; i < n; ++i) out[i] /= total;
  } else {
    // Outside every band (cannot happen with distinct positions): take the nearest child.
    size_t best = 0;
    float bestD = Mathf::Infinity;
    for (size_t i = 0; i < n; ++i) {
      const float dx = children[i].position.x - x, dy = children[i].position.y - y;
      if (dx * dx + dy * dy < bestD) {
        bestD = dx * dx + dy * dy;
        best = i;
      }
    }
    out[best] = 1.0f;
  }
}

void BlendTree::CollectLeaves(const std::vector<float>& params, float weight, std::vector<MotionLeaf>& out) const {
  auto value = [&](int index) {
    return index >= 0 && index < static_cast<int>(params.size()) ? params[static_cast<size_t>(index)] : 0.0f;
  };
  // Runs for every blended state of every animator each frame: small trees weigh on the stack.
  constexpr size_t kInline = 16;
  float inlineWeights[kInline];
  std::vector<float> heapWeights;
  const size_t n = children.size();
  float* mine = inlineWeights;
  if (n > kInline) {
    heapWeights.resize(n);
    mine = heapWeights.data();
  }
  std::fill(mine, mine + n, 0.0f);
  WeightsInto(value(parameterX), value(parameterY), mine);
  for (size_t i = 0; i < n; ++i)
    if (mine[i] > 0.0f) children[i].motion.CollectLeaves(params, weight * mine[i], out);
}

}  // namespace engine
