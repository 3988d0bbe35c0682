#include "engine/render/SkeletonRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderQueue.h"

namespace engine {
namespace {

/// Case-insensitive search for a lower-case word; runs for every bone every frame, so it copies
/// nothing.
bool NameHas(std::string_view name, std::string_view word) {
  if (word.size() > name.size()) return false;
  for (size_t i = 0; i + word.size() <= name.size(); ++i) {
    size_t k = 0;
    while (k < word.size() && std::tolower(static_cast<unsigned char>(name[i + k])) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

bool IsBone(const Transform& t) {
  const Entity& e = t.entity();
  if (!e.activeInHierarchy()) return false;
  return e.GetComponent<Renderer>() == nullptr;
}

bool IsTorso(const std::string& n) {
  return NameHas(n, "hip") || NameHas(n, "spine") || NameHas(n, "chest") || NameHas(n, "pelvis");
}

/// Parts the coarse levels leave out: the fingers past the palm (the middle finger's first bone
/// stands for the palm), the eyes and the jaw.
bool IsDetailPart(const std::string& child) {
  if (NameHas(child, "eye") || NameHas(child, "jaw")) return true;
  const bool finger = NameHas(child, "thumb") || NameHas(child, "index") || NameHas(child, "middle") ||
                      NameHas(child, "ring") || NameHas(child, "little");
  return finger && !(NameHas(child, "middle") && NameHas(child, "proximal"));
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

constexpr float kThinRadius = 0.04f;  // m: parts thinner than this take the next coarser mesh

}  // namespace

const Transform& SkeletonRenderer::Top() const {
  const Transform* r = root.get();
  return r ? *r : transform();
}

int SkeletonRenderer::DetailAt(float distance) const {
  if (drawDistance > 0 && distance > drawDistance) return -1;
  if (distance > coarseDistance) return 2;
  if (distance > detailDistance) return 1;
  return 0;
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
  triangles_ = 0;
  lastDetail_ = -1;
  // A figure is a couple of metres across: its top bone tells "too far" before the bones are walked.
  constexpr float kFigureReach = 2.5f;  // m
  if (!queue.view.orthographic && drawDistance > 0 &&
      Vector3::Distance(Top().position(), queue.view.position) > drawDistance + kFigureReach)
    return;
  const Bounds b = bounds();
  if (!queue.view.Visible(b)) return;
  const int level = queue.view.orthographic ? kLevels - 1 : DetailAt(Vector3::Distance(b.center, queue.view.position));
  if (level < 0) return;
  lastDetail_ = level;
  visibleFrame = queue.view.frame;
  const Material& m = drawnMaterial();
  const Color glowNow = CurrentGlow();
  auto capsuleAt = [](int l) {
    const Tessellation& t = kTessellation[static_cast<size_t>(std::min(l, kLevels - 1))];
    return Primitives::Round(true, t.capsuleSegments, t.capsuleRings);
  };
  const Tessellation& tl = kTessellation[static_cast<size_t>(level)];
  const std::shared_ptr<Mesh> capsule = capsuleAt(level), thinCapsule = capsuleAt(level + 1);
  const std::shared_ptr<Mesh> sphere = Primitives::Round(false, tl.sphereSegments, tl.sphereRings);
  auto add = [&](const Mesh& mesh, const glm::mat4& model) {
    queue.AddMesh(mesh, model, m, GeometryUtility::TransformBounds(mesh.bounds(), model), glowNow);
    ++parts_;
    triangles_ += static_cast<int>(mesh.triangles().size() / 3);
  };
  auto segment = [&](Vector3 a, Vector3 c, float radius) {
    const Vector3 d = c - a;
    const float len = d.magnitude();
    if (len < 1e-4f) return;
    // The unit capsule is 2 m tall and 1 m wide: stretch it to the bone and its radius.
    const Quaternion rot = Quaternion::FromToRotation(Vector3::up, d / len);
    const Vector3 scale{radius * 2.0f, (len + radius * 2.0f) * 0.5f, radius * 2.0f};
    add(radius < kThinRadius ? *thinCapsule : *capsule, TRS((a + c) * 0.5f, rot, scale));
  };
  const bool topIsBone = root.get() != nullptr;
  WalkBones(Top(), [&](const Transform& bone, const Transform& child) {
    const std::string& childName = child.entity().name;
    if (level > 0 && IsDetailPart(childName)) return;
    const bool torso = IsTorso(bone.entity().name) && !NameHas(childName, "leg") && !NameHas(childName, "thigh") &&
                       !NameHas(childName, "upleg");
    // Short limb bones (fingers, eyes, toes) get thinner so hands do not turn into blobs.
    const float len = Vector3::Distance(bone.position(), child.position());
    segment(bone.position(), child.position(), torso ? torsoRadius : std::min(limbRadius, len * 0.4f));
    if (NameHas(childName, "head")) {
      const Vector3 centre = child.position() + child.up() * headRadius;
      add(*sphere, TRS(centre, child.rotation(), Vector3::one * (headRadius * 2.0f)));
    }
  }, topIsBone);
}

}  // namespace engine
