#include "game/vehicles/MapMarker.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/GameUI.h"

namespace game {

using namespace engine;

void MapMarker::Reflect(TypeBuilder<MapMarker>& t) {
  t.field("heightOffset", &MapMarker::heightOffset).field("scale", &MapMarker::scale);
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
  const Vector3 at = parent ? parent->position() : t.position();
  t.SetPosition({at.x, ui->mapHeight() + heightOffset, at.z});
  t.SetRotation(Quaternion::Euler(90, 0, 0));
  // World scales compose axis by axis (a beacon is tall and thin): divide the parent's out.
  const Vector3 ps = parent ? parent->lossyScale() : Vector3::one;
  const float s = scale * ui->mapIconScale();
  t.SetLocalScale({s * Inverse(ps.x), s * Inverse(ps.y), s * Inverse(ps.z)});
}

}  // namespace game
