/*
 * Keeps the render system's lights in step with enabling and disabling; without a render system,
 * disabling does nothing.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"

namespace engine {

void Light::OnEnable() { RenderSystem::Instance().AddLight(*this); }

void Light::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Get()) rs->RemoveLight(*this);
}

}  // namespace engine
