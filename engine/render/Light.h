#pragma once
// A light source. The renderer uses the brightest enabled directional light as the sun (a default
// sun when there is none) and up to eight point or spot lights nearest to each camera. While a
// light is enabled with an intensity above 0, the renderers on its own entity glow in its colour
// (brake lights, lamps), so a lamp shows as lit even where its light reaches nothing.

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

enum class LightType : int { Spot = 0, Directional = 1, Point = 2 };

class Light : public Component {
 public:
  LightType type = LightType::Point;
  Color color = Color::white;
  float intensity = 1.0f;      // brightness factor (0 = off)
  float range = 10.0f;         // m, reach of point and spot lights
  float spotAngle = 30.0f;     // degrees, full cone angle of spot lights
  bool glowRenderers = true;   // renderers on this entity glow while the light is on

  static void Reflect(TypeBuilder<Light>& t) {
    t.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle)
        .field("glowRenderers", &Light::glowRenderers);
  }

  int renderSlot = -1;  // render-system bookkeeping

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
