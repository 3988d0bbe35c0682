/*
 * Registers each environment with the render system on enable and removes it on disable, unless
 * Get() returns null.
 */
#include "engine/render/RenderEnvironment.h"

#include "engine/render/RenderSystem.h"

namespace engine {

void RenderEnvironment::OnEnable() { RenderSystem::Instance().AddEnvironment(*this); }

void RenderEnvironment::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Get()) rs->RemoveEnvironment(*this);
}

}  // namespace engine
