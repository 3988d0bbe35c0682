#pragma once

namespace engine {
class Rigidbody;
}

namespace game {

/// Far walkers and far traffic cars are dormant: kinematic bodies moved by their own models,
/// which no force moves. Whatever pushes a body (a bullet, a blast, the laser) wakes it first, so
/// that the push lands as it would on a near one. Returns whether the body was dormant. With
/// applyNow the switch to a dynamic body takes effect at once (a transform sync); waking several,
/// pass false and call Physics::SyncTransforms() once after the last.
bool WakeDormant(engine::Rigidbody& body, bool applyNow = true);

}  // namespace game
