#pragma once
// Small scenes built in code for the physics tests.

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "support/SceneFixture.h"

namespace engine::test {

/// A static box of `size` centred at `center`.
inline BoxCollider* MakeStaticBox(SceneFixture& f, const std::string& name, Vector3 center, Vector3 size,
                                  Quaternion rotation = Quaternion::identity) {
  Entity* e = f.Create(name);
  e->transform().SetPositionAndRotation(center, rotation);
  auto* box = e->AddComponent<BoxCollider>();
  box->size = size;
  return box;
}

/// A 100 m square floor whose top face is at y = 0 (optionally tilted about x by `slopeDegrees`).
inline BoxCollider* MakeGround(SceneFixture& f, float slopeDegrees = 0.0f) {
  const Quaternion tilt = Quaternion::Euler(slopeDegrees, 0, 0);
  return MakeStaticBox(f, "Ground", tilt * Vector3{0, -0.5f, 0}, Vector3{100, 1, 100}, tilt);
}

/// A dynamic box with its own collider.
inline Rigidbody* MakeBody(SceneFixture& f, const std::string& name, Vector3 position, Vector3 size = Vector3::one,
                           float mass = 1.0f) {
  Entity* e = f.Create(name);
  e->transform().SetPosition(position);
  e->AddComponent<BoxCollider>()->size = size;
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = mass;
  return rb;
}

/// A four-wheel test car: a 1,500 kg body (1.8 × 0.5 × 4 m box) with wheels of 0.35 m radius
/// at the corners, 0.25 m suspension travel, spring 35000 N/m, damper 4500 N·s/m.
struct TestCar {
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
  void SetMotor(float torque) { for (auto* w : wheels) w->motorTorque = torque; }
  void SetBrake(float torque) { for (auto* w : wheels) w->brakeTorque = torque; }
  void SetSteer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
};

inline TestCar MakeCar(SceneFixture& f, Vector3 position, Quaternion rotation = Quaternion::identity) {
  TestCar car;
  Entity* root = f.Create("Car");
  root->transform().SetPositionAndRotation(position, rotation);
  Entity* shell = f.Create("Shell");
  shell->transform().SetParent(&root->transform(), false);
  shell->transform().SetLocalPosition({0, 0.45f, 0});
  shell->AddComponent<BoxCollider>()->size = Vector3{1.8f, 0.5f, 4.0f};
  car.body = root->AddComponent<Rigidbody>();
  car.body->mass = 1500;
  const Vector3 corners[4] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    Entity* we = f.Create("Wheel" + std::to_string(i));
    we->transform().SetParent(&root->transform(), false);
    we->transform().SetLocalPosition(corners[i]);
    auto* w = we->AddComponent<WheelCollider>();
    w->radius = 0.35f;
    w->suspensionDistance = 0.25f;
    w->mass = 20;
    car.wheels[i] = w;
  }
  return car;
}

}  // namespace engine::test
