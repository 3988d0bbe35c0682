#pragma once
// Base of everything that draws (mesh renderers, lines, trails, particles, skeletons): the shared
// material, visibility bookkeeping and the registration with the render system while the
// component is enabled on an active entity.

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class RenderQueue;
struct RenderView;

class Renderer : public Component {
 public:
  std::shared_ptr<Material> sharedMaterial;  // null: the default material

  static void Reflect(TypeBuilder<Renderer>& t) { t.field("material", &Renderer::sharedMaterial); }

  /// This renderer's own material: the first call replaces the shared material by a copy, so
  /// later changes (colour, emission) affect this renderer only.
  Material& material();
  /// The material drawn: the shared one, or defaultMaterial() when unset.
  const Material& drawnMaterial() const;
  /// Lit light grey for meshes; white and unlit for lines, trails and particles.
  virtual const Material& defaultMaterial() const;
  /// World-space box around what is drawn (empty box at the entity's position when nothing is).
  virtual Bounds bounds() const;
  /// Drawn by at least one camera in the last rendered frame.
  bool isVisible() const;

  /// Adds this renderer's geometry to a camera's queue (called by the render system).
  virtual void Submit(RenderQueue& queue) = 0;

  // Render-system bookkeeping.
  int renderSlot = -1;
  uint64_t visibleFrame = 0;
  Color glow = Color::clear;  // emission from lights on the same entity
  uint64_t glowFrame = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// Emission added by lights this frame (see Light::glowRenderers).
  Color CurrentGlow() const;

 private:
  std::weak_ptr<Material> own_;  // the private copy made by material(), if still in use
};

}  // namespace engine
