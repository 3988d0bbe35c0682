#pragma once
// A ready-made beam (the hero's eye laser): a glowing ribbon from the entity along its forward
// axis, `maxLength` metres long or shorter where the ray hook reports a hit, with a bright core
// and a softer outer glow that flickers slightly. The game places and aims the entity and sets
// the maximum length; the beam does the rest.
//
// The render module knows no physics: the app (or the game) installs the ray hook, usually the
// physics raycast. Without a hook the beam always has its maximum length.

#include <functional>

#include "engine/core/Color.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Ray.h"
#include "engine/core/Reflect.h"
#include "engine/render/Renderer.h"

namespace engine {

class BeamEffect : public Renderer {
 public:
  float maxLength = 100.0f;                          // m
  float width = 0.08f;                               // m, of the core
  float glowWidth = 0.3f;                            // m, of the outer glow
  Color coreColor{1.0f, 0.95f, 0.9f, 1.0f};
  Color glowColor{1.0f, 0.15f, 0.1f, 0.6f};
  float flicker = 0.15f;                             // 0..1 share of the glow width that flickers
  LayerMask hitMask = LayerMask::All();              // layers the ray hook may stop at

  static void Reflect(TypeBuilder<BeamEffect>& t);

  void SetMaxLength(float length) { maxLength = length; }
  /// The length drawn in the last frame (the hit distance, or maxLength).
  float currentLength() const { return length_; }

  /// Returns true and the distance when the ray hits something within maxDistance.
  using RayHook = std::function<bool(const Ray& ray, float maxDistance, uint32_t layerMask, float& hitDistance)>;
  static void SetRayHook(RayHook hook);

  const Material& defaultMaterial() const override { return *Material::DefaultUnlit(); }
  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

 private:
  float Length() const;
  float length_ = 0;
};

}  // namespace engine
