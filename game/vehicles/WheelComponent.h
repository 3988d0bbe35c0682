#pragma once
// A car's wheel at run time: its mesh, its physics wheel and the mesh's motion state. Built by
// VehicleControl at creation, one per wheel.

#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"

namespace game {

struct WheelComponent {
  engine::Ref<engine::Transform> wheel;          // the mesh transform
  engine::Ref<engine::WheelCollider> collider;   // its physics wheel
  engine::Vector3 startPos = engine::Vector3::zero;  // m, the physics wheel's local position at start
  float rotation = 0;                            // degrees, spin angle of the mesh
  float rotation2 = 0;                           // degrees, smoothed steer angle of the mesh
  float maxSteer = 0;                            // degrees of lock
  bool drive = false;                            // receives motor torque
  float pos_y = 0;                               // m, upper bound of the mesh's local height

  static void Reflect(engine::TypeBuilder<WheelComponent>& t) {
    t.field("wheel", &WheelComponent::wheel)
        .field("collider", &WheelComponent::collider)
        .field("startPos", &WheelComponent::startPos)
        .field("rotation", &WheelComponent::rotation)
        .field("rotation2", &WheelComponent::rotation2)
        .field("maxSteer", &WheelComponent::maxSteer)
        .field("drive", &WheelComponent::drive)
        .field("pos_y", &WheelComponent::pos_y);
  }
};

}  // namespace game
