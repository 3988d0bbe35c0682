/*
 * Supplies what renderers share: a material that is copied on first write access, registration on
 * enable and disable, and visibility and glow judged by comparing frame numbers with the render
 * system's.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Material& Renderer::material() {
  // A material assigned after the copy was made is shared again: copy that one.
  if (!sharedMaterial || sharedMaterial != own_.lock()) {
    sharedMaterial = drawnMaterial().Clone();
    // Only a weak reference, so sharedMaterial stays the owner and a replaced copy can be freed.
    own_ = sharedMaterial;
  }
  return *sharedMaterial;
}

const Material& Renderer::drawnMaterial() const { return sharedMaterial ? *sharedMaterial : defaultMaterial(); }

const Material& Renderer::defaultMaterial() const { return *Material::Default(); }

Bounds Renderer::bounds() const { return Bounds(transform().position(), Vector3::zero); }

bool Renderer::isVisible() const {
  const RenderSystem* rs = RenderSystem::Get();
  return rs && visibleFrame != 0 && visibleFrame == rs->lastRenderedFrame();
}

void Renderer::OnEnable() { RenderSystem::Instance().AddRenderer(*this); }

void Renderer::OnDisable() {
  // Uses Get, not Instance, so that disabling during teardown does not create a new system.
  if (RenderSystem* rs = RenderSystem::Get()) rs->RemoveRenderer(*this);
}

Color Renderer::CurrentGlow() const {
  const RenderSystem* rs = RenderSystem::Get();
  return rs && glowFrame == rs->currentFrame() ? glow : Color::clear;
}

}  // namespace engine
