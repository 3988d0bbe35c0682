#pragma once
// Internal to the physics module: the dynamics world with continuous collision for every fast
// body. The library's own swept test clamps a fast body's motion at the first hit of a small
// sphere swept along its path, but only for bodies with a convex shape; every body here has a
// compound shape (for the centre of mass and several colliders), so a 200 m/s bullet would pass a
// 10 cm wall between two steps. This world runs the same swept-sphere test for compound bodies
// and leaves every other body to the library.

#include <btBulletDynamicsCommon.h>

namespace engine {

class SweptDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  /// Motion clamps done by this world since it was made (for tests and diagnostics).
  int clampedMotions() const { return clampedMotions_; }

 protected:
  void integrateTransforms(btScalar timeStep) override;

 private:
  /// Moves a fast compound body to the first hit on its path; false when nothing is in the way.
  bool ClampMotion(btRigidBody& body, const btTransform& predicted, btScalar timeStep);

  btAlignedObjectArray<btRigidBody*> plain_;  // bodies left to the library's integration
  int clampedMotions_ = 0;
};

}  // namespace engine
