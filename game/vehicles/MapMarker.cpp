#include "game/vehicles/MapMarker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/GameUI.h"

namespace game {

using namespace engine;

void MapMarker::Reflect(TypeBuilder<MapMarker>& t) {
  t.field("heightOffset", &MapMarker::heightOffset).field("scale", &MapMarker::scale).field("edgeInset", &MapMarker::edgeInset);
}

Vector2 MapMarker::PinToView(Vector2 centre, Vector2 target, Vector2 halfExtents, float inset, Vector2 right, Vector2 up) {
  const float hu = std::max(1e-3f, halfExtents.x - inset), hv = std::max(1e-3f, halfExtents.y - inset);
  const Vector2 o = target - centre;
  // How far out along the view's axes, in units of the inner rectangle: beyond 1 it is outside.
  const float reach = std::max(std::fabs(Vector2::Dot(o, right)) / hu, std::fabs(Vector2::Dot(o, up)) / hv);
  if (reach <= 1) return target;
  return centre + o * (1 / reach);
}

namespace {
float Inverse(float s) { return std::fabs(s) > 1e-4f ? 1 / s : 1; }
}  // namespace

void MapMarker::LateUpdate() {
  GameUI* ui = GameUI::Instance();
  if (MeshRenderer* r = entity().GetComponent<MeshRenderer>()) r->SetEnabled(ui != nullptr);
  if (!ui) return;
  Transform& t = transform();
  const Transform* parent = t.parent();
  Vector3 at = parent ? parent->position() : t.position();
  const Camera* mini = ui->mapUI.miniMapView.get();
  if (mini && !ui->bigMapOpen()) {
    // The mini-map camera looks straight down; its image's axes lie on the ground.
    const Transform& view = mini->transform();
    const Vector3 r = view.right(), u = view.up(), c = view.position();
    const float half = std::fabs(mini->orthographicSize);
    const Vector2 p = PinToView({c.x, c.z}, {at.x, at.z}, {half * mini->aspect(), half}, edgeInset,
                                Vector2{r.x, r.z}.normalized(), Vector2{u.x, u.z}.normalized());
    at = {p.x, at.y, p.y};
  }
  t.SetPosition({at.x, ui->mapHeight() + heightOffset, at.z});
  t.SetRotation(Quaternion::Euler(90, 0, 0));
  // World scales compose axis by axis (a beacon is tall and thin): divide the parent's out.
  const Vector3 ps = parent ? parent->lossyScale() : Vector3::one;
  const float s = scale * ui->mapIconScale();
  t.SetLocalScale({s * Inverse(ps.x), s * Inverse(ps.y), s * Inverse(ps.z)});
}

}  // namespace game
