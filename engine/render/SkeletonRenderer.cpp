#include "engine/render/SkeletonRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/render/Primitives.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderQueue.h"

namespace engine {
namespace {

bool NameHas(const std::string& name, const char* word) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(word) != std::string::npos;
}

bool IsBone(const Transform& t) {
  const Entity& e = t.entity();
  if (!e.activeInHierarchy()) return false;
  return e.GetComponent<Renderer>() == nullptr;
}

bool IsTorso(const std::string& n) {
  return NameHas(n, "hip") || NameHas(n, "spine") || NameHas(n, "chest") || NameHas(n, "pelvis");
}

/// Calls f(parent, child) for every bone pair below `bone`; with `topIsBone` false the top itself
/// (the character's entity) only holds the skeleton and gets no segments of its own.
template <class F>
void WalkBones(const Transform& bone, F&& f, bool topIsBone = true) {
  for (const Transform* child : bone.children()) {
    if (!IsBone(*child)) continue;
    if (topIsBone) f(bone, *child);
    WalkBones(*child, f, true);
  }
}

}  // namespace

const Transform& SkeletonRenderer::Top() const {
  const Transform* r = root.get();
  return r ? *r : transform();
}

Bounds SkeletonRenderer::bounds() const {
  const Transform& top = Top();
  Bounds b(top.position(), Vector3::zero);
  WalkBones(top, [&](const Transform&, const Transform& child) { b.Encapsulate(child.position()); }, root.get() != nullptr);
  GeometryUtility::Expand(b, std::max({limbRadius, torsoRadius, headRadius}) * 2.0f);
  return b;
}

void SkeletonRenderer::Submit(RenderQueue& queue) {
  parts_ = 0;
  const Bounds b = bounds();
  if (!queue.view.Visible(b)) return;
  visibleFrame = queue.view.frame;
  const Material& m = drawnMaterial();
  const Color glowNow = CurrentGlow();
  const auto capsule = Primitives::Get(PrimitiveType::Capsule);
  const auto sphere = Primitives::Get(PrimitiveType::Sphere);
  auto segment = [&](Vector3 a, Vector3 c, float radius) {
    const Vector3 d = c - a;
    const float len = d.magnitude();
    if (len < 1e-4f) return;
    // The unit capsule is 2 m tall and 1 m wide: stretch it to the bone and its radius.
    const Quaternion rot = Quaternion::FromToRotation(Vector3::up, d / len);
    const Vector3 scale{radius * 2.0f, (len + radius * 2.0f) * 0.5f, radius * 2.0f};
    const glm::mat4 model = TRS((a + c) * 0.5f, rot, scale);
    queue.AddMesh(*capsule, model, m, GeometryUtility::TransformBounds(capsule->bounds(), model), glowNow);
    ++parts_;
  };
  const bool topIsBone = root.get() != nullptr;
  WalkBones(Top(), [&](const Transform& bone, const Transform& child) {
    const bool torso = IsTorso(bone.entity().name) && !NameHas(child.entity().name, "leg") &&
                       !NameHas(child.entity().name, "thigh") && !NameHas(child.entity().name, "upleg");
    // Short limb bones (fingers, eyes, toes) get thinner so hands do not turn into blobs.
    const float len = Vector3::Distance(bone.position(), child.position());
    segment(bone.position(), child.position(), torso ? torsoRadius : std::min(limbRadius, len * 0.4f));
    if (NameHas(child.entity().name, "head")) {
      const Vector3 centre = child.position() + child.up() * headRadius;
      const glm::mat4 model = TRS(centre, child.rotation(), Vector3::one * (headRadius * 2.0f));
      queue.AddMesh(*sphere, model, m, GeometryUtility::TransformBounds(sphere->bounds(), model), glowNow);
      ++parts_;
    }
  }, topIsBone);
}

}  // namespace engine
