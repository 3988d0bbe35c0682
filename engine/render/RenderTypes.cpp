/*
 * Makes the render components known to the type registry and installs the material loader, all in
 * one call that has to run before a scene naming these types is loaded.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Reflect.h"
#include "engine/render/BeamEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/SkeletonRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

void RegisterRenderTypes() {
  Material::InstallLoader();
  // A new render component needs its own line here; defining the class does not register it.
  RegisterType<Camera>();
  RegisterType<Light>();
  RegisterType<MeshFilter>();
  RegisterType<MeshRenderer>();
  RegisterType<LineRenderer>();
  RegisterType<TrailRenderer>();
  RegisterType<ParticleSystem>();
  RegisterType<SkeletonRenderer>();
  RegisterType<RenderEnvironment>();
  RegisterType<BeamEffect>();
}

}  // namespace engine
