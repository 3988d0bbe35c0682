#pragma once
// Scene data for the look of a scene: while enabled on an active entity, its settings replace
// the render system's defaults (the newest enabled one wins).

#include "engine/core/Component.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class RenderEnvironment : public Component {
 public:
  RenderSettings settings;  // ambient, sky, default sun, fog

  static void Reflect(TypeBuilder<RenderEnvironment>& t) { t.field("settings", &RenderEnvironment::settings); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
