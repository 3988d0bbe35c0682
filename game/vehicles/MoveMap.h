#pragma once
// Drags the big map: sits on the big map's touch surface; a pointer going down remembers the
// camera position and dragging slides the camera against the pointer. Enabling it centres the
// map on the player icon.

#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"

namespace game {

class MoveMap : public engine::Component, public engine::PointerDownHandler, public engine::DragHandler {
 public:
  static constexpr float kDragScale = 25;  // m of camera travel per unit of pointer delta

  engine::Ref<engine::Camera> bigMapView;   // the big map's camera
  engine::Vector3 offset;                   // camera position when the drag began
  engine::Vector3 currentStartPosition;     // the camera's start position
  engine::Vector3 curScreenPoint;           // accumulated drag

  void OnPointerDown(const engine::PointerEventData& e) override;
  void OnDrag(const engine::PointerEventData& e) override;
  /// One drag step with the pointer-delta axes' values (what OnDrag reads from "Mouse X/Y").
  void DragBy(float mouseX, float mouseY);

  static void Reflect(engine::TypeBuilder<MoveMap>& t);

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  bool started_ = false;
};

}  // namespace game
