#pragma once
// Scene-wide look: ambient light, sky colour, the default sun and distance fog.

#include "engine/core/Color.h"
#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

namespace engine {

struct RenderSettings {
  Color ambientLight{0.42f, 0.44f, 0.50f, 1.0f};   // added to every lit surface
  Color skyColor{0.53f, 0.71f, 0.92f, 1.0f};       // clear colour of Skybox cameras
  Vector3 defaultSunEuler{50.0f, -30.0f, 0.0f};    // degrees; the sun when no directional light is on
  Color defaultSunColor{1.0f, 0.96f, 0.88f, 1.0f};
  float defaultSunIntensity = 1.0f;
  bool fog = false;
  Color fogColor{0.53f, 0.71f, 0.92f, 1.0f};       // the sky colour: the horizon melts into the sky
  float fogStartDistance = 150.0f;  // m, fog starts
  float fogEndDistance = 600.0f;    // m, full fog

  static void Reflect(TypeBuilder<RenderSettings>& t) {
    t.field("ambientLight", &RenderSettings::ambientLight)
        .field("skyColor", &RenderSettings::skyColor)
        .field("defaultSunEuler", &RenderSettings::defaultSunEuler)
        .field("defaultSunColor", &RenderSettings::defaultSunColor)
        .field("defaultSunIntensity", &RenderSettings::defaultSunIntensity)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStartDistance", &RenderSettings::fogStartDistance)
        .field("fogEndDistance", &RenderSettings::fogEndDistance);
  }
};

}  // namespace engine
