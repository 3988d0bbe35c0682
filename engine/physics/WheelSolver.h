#pragma once
// Internal to the physics module: suspension and tyre forces of the wheels of one body, solved
// together before the body's simulation step.
//
// Per step and body: each wheel casts a ray along its down axis for the ground; the suspension
// force is preload (the wheel's sprung mass against gravity) + spring × (compression − target)
// + damper × compression speed, never pulling. Tyre and brake forces are then found by a few
// sequential-impulse passes over the grounded wheels on the body's predicted velocity (gravity
// and all forces of the step included): sideways and forward friction drive the contact
// velocity towards zero within the grip of the slip curves, the brake holds the wheel's spin
// within its torque, and a hard stop keeps a bottomed-out wheel from sinking. The summed
// impulses are applied to the body as forces, so Bullet's own integration lands exactly on the
// solved velocity: nothing creeps at rest and braked cars hold on slopes.

namespace engine {

class Rigidbody;
class PhysicsWorld;

class WheelSolver {
 public:
  static void Step(Rigidbody& body, PhysicsWorld& world, float dt);
};

}  // namespace engine
