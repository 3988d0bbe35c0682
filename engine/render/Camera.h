#pragma once
// A camera: draws the scene as seen from its entity, looking along the entity's forward axis (+Z)
// with its up axis (+Y) up, into the window or into a render texture.
//
// Screen coordinates are pixels with the origin at the bottom-left of the camera's target (the
// window, or its render texture); viewport coordinates are 0..1 over the camera's rect. The z of a
// screen or viewport point is the distance in metres in front of the camera along its forward axis.
//
// Orthographic cameras show 2 × |orthographicSize| metres vertically. A negative size mirrors
// both axes of the view, i.e. the image is turned by 180 degrees (world +X shows on the left and
// +Y at the bottom); the conversions below follow the same mapping, so a screen point still maps
// back onto the world point drawn there.

#include <array>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Bounds.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Plane.h"
#include "engine/core/Ray.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;     // degrees, vertical
  float nearClipPlane = 0.3f;    // m
  float farClipPlane = 1000.0f;  // m
  bool orthographic = false;
  float orthographicSize = 5.0f;  // m, half the view height (negative: the image turns 180 degrees)
  float depth = 0.0f;             // draw order: higher depths draw later, on top
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;  // Skybox clears to the sky colour
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};      // clear colour for SolidColor
  Rect rect{0, 0, 1, 1};                                  // viewport, 0..1 of the target
  LayerMask cullingMask = LayerMask::All();               // layers drawn
  // Ground-only passes (map cameras): with a limit above 0, shapes whose bounds rise above that
  // world height are left out (buildings, lamps, trees, vehicles: the flat street and ground
  // meshes stay), except on the layers of `anyHeightLayers` (the map's icons).
  float shapeTopLimit = 0.0f;                             // m, world height; 0: no limit
  LayerMask anyHeightLayers;                              // drawn at any height (none by default)
  std::shared_ptr<RenderTexture> targetTexture;           // null: the window

  static void Reflect(TypeBuilder<Camera>& t);

  /// The first enabled camera (oldest first) on an active entity tagged "MainCamera"; null, with
  /// a warning logged once until one exists again, when there is none.
  static Camera* main();
  /// Enabled cameras on active entities, by depth (ties: oldest first).
  static std::vector<Camera*> allCameras();

  /// Size of the target in pixels (the render texture, or the screen).
  int targetWidth() const;
  int targetHeight() const;
  /// The camera's rect in target pixels.
  Rect pixelRect() const;
  int pixelWidth() const { return static_cast<int>(pixelRect().width); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height); }
  /// Width over height of the pixel rect.
  float aspect() const;

  // Matrices (GL conventions: right-handed eye space, clip z in −1..1). The only place where the
  // engine's left-handed frame turns into GL's: the view matrix flips z.
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;
  glm::mat4 worldToClipMatrix() const { return projectionMatrix() * viewMatrix(); }

  // Conversions.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  /// The ray from the near plane through the pixel (perspective: away from the camera position;
  /// orthographic: along the forward axis).
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3{screen.x, screen.y, 0}); }
  Ray ViewportPointToRay(Vector3 viewport) const;

  /// Whether a shape with these world bounds on this layer passes the ground-only limit.
  bool WithinShapeTop(const Bounds& worldBounds, int layer) const {
    return shapeTopLimit <= 0 || anyHeightLayers.Contains(layer) || worldBounds.max().y <= shapeTopLimit;
  }

  /// The six planes of the view volume (left, right, bottom, top, near, far), normals inwards.
  std::array<Plane, 6> frustumPlanes() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
