#pragma once
// A bike's wheel at run time: its mesh, the axle carrying it, its physics wheel and the mesh's
// motion state. Built by BikeControl at creation, front and rear.

#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"

namespace game {

struct BikeWheelComponent {
  engine::Ref<engine::Transform> wheel;              // the mesh transform
  engine::Ref<engine::Transform> axle;               // moves with the suspension, carries the mesh
  engine::Ref<engine::WheelCollider> collider;       // its physics wheel
  engine::Vector3 startPos = engine::Vector3::zero;  // m, the axle's local position at start
  float rotation = 0;                                // degrees, spin angle of the mesh
  float maxSteer = 0;                                // degrees of lock
  bool drive = false;                                // receives motor torque
  float pos_y = 0;                                   // m, the axle's local height at start

  static void Reflect(engine::TypeBuilder<BikeWheelComponent>& t) {
    t.field("wheel", &BikeWheelComponent::wheel)
        .field("axle", &BikeWheelComponent::axle)
        .field("collider", &BikeWheelComponent::collider)
        .field("startPos", &BikeWheelComponent::startPos)
        .field("rotation", &BikeWheelComponent::rotation)
        .field("maxSteer", &BikeWheelComponent::maxSteer)
        .field("drive", &BikeWheelComponent::drive)
        .field("pos_y", &BikeWheelComponent::pos_y);
  }
};

}  // namespace game
