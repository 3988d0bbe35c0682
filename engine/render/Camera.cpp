/*
 * Turns a camera's settings and its entity's transform into matrices, coordinate conversions,
 * picking rays and culling planes. Enabled cameras register with RenderSystem, whose list main()
 * and allCameras() search. Screen conversions go through viewport space using pixelRect(), and the
 * world conversions share aspect() and the SaneClip limits with the projection, so that picking
 * matches what is drawn.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("rect", &Camera::rect)
      .field("cullingMask", &Camera::cullingMask)
      .field("shapeTopLimit", &Camera::shapeTopLimit)
      .field("anyHeightLayers", &Camera::anyHeightLayers)
      .field("targetTexture", &Camera::targetTexture);
}

void Camera::OnEnable() { RenderSystem::Instance().AddCamera(*this); }

void Camera::OnDisable() {
  // Get() may return null, in which case there is no list to leave.
  if (RenderSystem* rs = RenderSystem::Get()) rs->RemoveCamera(*this);
}

// Among several tagged cameras the lowest instance id wins, whatever their depth. The warning flag
// lives in RenderSystem and is reset once a camera is found, so losing it again logs again.
Camera* Camera::main() {
  RenderSystem* rs = RenderSystem::Get();
  Camera* best = nullptr;
  if (rs)
    for (Camera* c : rs->cameras())
      if (c->entity().CompareTag("MainCamera") && !c->entity().destroyPending() &&
          (!best || c->instanceId() < best->instanceId()))
        best = c;
  if (rs) {
    if (!best && !rs->mainCameraWarned) {
      Log::Warning("no enabled camera tagged \"MainCamera\"");
      rs->mainCameraWarned = true;
    }
    if (best) rs->mainCameraWarned = false;
  }
  return best;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  if (RenderSystem* rs = RenderSystem::Get()) out = rs->cameras();
  // Filters and sorts a separate vector, leaving RenderSystem's own list in its order.
  std::erase_if(out, [](Camera* c) { return c->entity().destroyPending(); });
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->instanceId() < b->instanceId();
  });
  return out;
}

int Camera::targetWidth() const { return targetTexture ? targetTexture->width() : Screen::Width(); }
int Camera::targetHeight() const { return targetTexture ? targetTexture->height() : Screen::Height(); }

Rect Camera::pixelRect() const {
  // The rect is clipped to the target, as viewports are.
  const float tw = static_cast<float>(targetWidth()), th = static_cast<float>(targetHeight());
  // Edges are clamped rather than sizes: x 0.5 with width 1 on a 960-pixel target gives x 480 and
  // width 480.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return Rect{std::round(x0 * tw), std::round(y0 * th), std::round(std::max(0.0f, x1 - x0) * tw),
              std::round(std::max(0.0f, y1 - y0) * th)};
}

// An empty rect yields 1, which keeps zero and division by zero out of the projection.
float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

// The entity's scale is left out, so scaling it does not distort the view. A point 10 m ahead ends
// up at eye z -10.
glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const glm::mat4 worldToCamera = glm::inverse(TRS(t.position(), t.rotation(), Vector3::one));
  // Engine camera space looks along +Z (left-handed); GL eye space looks along −Z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

namespace {
struct Clip {
  float fovY, nearZ, farZ;
};
// Keeps the projection finite for bad settings: near is at least 0.0001, and far stays beyond
// near, so near 0.3 with far 0.1 gives far 0.301.
Clip SaneClip(const Camera& c) {
  const float n = std::max(1e-4f, c.nearClipPlane);
  return {std::clamp(c.fieldOfView, 1e-2f, 179.0f), n, std::max(n + 1e-3f, c.farClipPlane)};
}
}  // namespace

glm::mat4 Camera::projectionMatrix() const {
  const Clip c = SaneClip(*this);
  const float a = aspect();
  if (orthographic) {
    // A size near zero would make glm::ortho divide by zero. Negative sizes pass through and swap
    // the edges, which turns the image.
    const float s = std::fabs(orthographicSize) < 1e-6f ? 1e-6f : orthographicSize;
    return glm::ortho(-s * a, s * a, -s, s, c.nearZ, c.farZ);
  }
  return glm::perspective(c.fovY * Mathf::Deg2Rad, a, c.nearZ, c.farZ);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  const Vector3 local = t.rotation().Inverse() * (world - t.position());
  // Negating z repeats the flip in viewMatrix(), so the two must change together.
  const glm::vec4 clip = projectionMatrix() * glm::vec4(local.x, local.y, -local.z, 1.0f);
  const float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  // The returned z is the distance ahead, not clip depth, and is negative for points behind the
  // camera.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Clip c = SaneClip(*this);
  const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  Vector3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, v.z};
  } else {
    const float tanHalf = std::tan(c.fovY * Mathf::Deg2Rad * 0.5f);
    // In perspective the offset grows with distance: at 60 degrees, the top edge 10 m ahead lies
    // about 5.77 m above the axis.
    local = {nx * tanHalf * aspect() * v.z, ny * tanHalf * v.z, v.z};
  }
  const Transform& t = transform();
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  const Rect r = pixelRect();
  // An empty rect gives 0 instead of dividing by zero.
  return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
  const Clip c = SaneClip(*this);
  const Vector3 onNear = ViewportToWorldPoint({v.x, v.y, c.nearZ});
  if (orthographic) return Ray(onNear, transform().forward());
  // Perspective rays fan out from the camera position, so the direction runs from there through
  // the near-plane point.
  return Ray(onNear, onNear - transform().position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

std::array<Plane, 6> Camera::frustumPlanes() const {
  const glm::mat4 m = worldToClipMatrix();
  // glm stores columns first, so a row is gathered across the four columns.
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is inside when each of x, y and z lies between -w and w; x >= -w, for example, becomes
  // row 3 plus row 0 being non-negative.
  const glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  std::array<Plane, 6> out;
  for (size_t i = 0; i < 6; ++i) {
    const glm::vec4& p = raw[i];
    // Dividing by the normal's length makes plane distances metres; a zero-length normal gives a
    // zero plane instead of a division by zero.
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const float inv = len > 0 ? 1.0f / len : 0.0f;
    out[i] = Plane(Vector3{p.x * inv, p.y * inv, p.z * inv}, p.w * inv);
  }
  return out;
}

}  // namespace engine
