/*
 * Places the big map's camera: enabling centres it over the player icon at its recorded height,
 * and a drag sets it to the position at pointer-down plus the summed drag.
 */
#include "game/vehicles/MoveMap.h"

#include "engine/input/Input.h"
#include "game/vehicles/GameUI.h"

namespace game {

using namespace engine;

void MoveMap::Reflect(TypeBuilder<MoveMap>& t) {
  t.field("bigMapView", &MoveMap::bigMapView)
      .field("offset", &MoveMap::offset)
      .field("currentStartPosition", &MoveMap::currentStartPosition)
      .field("curScreenPoint", &MoveMap::curScreenPoint);
}

void MoveMap::Start() {
  // OnEnable calls Start itself, so the height is recorded before the camera is moved; the guard
  // keeps a later call from recording the moved position.
  if (started_) return;
  started_ = true;
  if (Camera* cam = bigMapView.get()) currentStartPosition = cam->transform().position();
}

void MoveMap::OnEnable() {
  Start();
  Camera* cam = bigMapView.get();
  Entity* icon = GameUI::instPlayerIcon.get();
  if (!cam || !icon) return;
  const Vector3 p = icon->transform().position();
  cam->transform().SetPosition({p.x, currentStartPosition.y, p.z});
}

void MoveMap::OnPointerDown(const PointerEventData&) {
  if (Camera* cam = bigMapView.get()) offset = cam->transform().position();
  curScreenPoint = Vector3::zero;
}

void MoveMap::OnDrag(const PointerEventData&) { DragBy(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")); }

void MoveMap::DragBy(float mouseX, float mouseY) {
  // A mouseX of 0.2 adds -0.2 × 25 = -5 m on x; mouseY acts on z.
  curScreenPoint = curScreenPoint + Vector3{-mouseX, 0, -mouseY} * kDragScale;
  if (Camera* cam = bigMapView.get()) cam->transform().SetPosition(offset + curScreenPoint);
}

}  // namespace game
