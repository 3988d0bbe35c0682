#pragma once
// Internal to the physics module: the dynamics world with continuous collision for every fast
// body. The library's own swept test clamps a fast body's motion at the first hit of a small
// sphere swept along its path, but only for bodies with a convex shape; every body here has a
// compound shape (for the centre of mass and several colliders), so a 200 m/s bullet would pass a
// 10 cm wall between two steps. This world runs the same swept-sphere test for compound bodies
// and leaves every other body to the library.
//
// The per-step passes of the library that look at every collision object (the AABB update, the
// kinematic bodies' velocities, the simulation islands) take the list of the objects that are not
// static instead: the static colliders (thousands in the city) are kept asleep and moved only by
// an explicit AABB update, so those passes did nothing for them but fetch them from memory (the
// islands wrote the same three values into each of them every step).

#include <btBulletDynamicsCommon.h>

namespace engine {

class SweptDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  SweptDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config);

  /// The collision objects that are not static, in the order of the world's list.
  const btAlignedObjectArray<btCollisionObject*>& movable();

  /// Motion clamps done by this world since it was made (for tests and diagnostics).
  int clampedMotions() const { return clampedMotions_; }

  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* object) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

 protected:
  void integrateTransforms(btScalar timeStep) override;
  void updateAabbs() override;
  void saveKinematicState(btScalar timeStep) override;

 private:
  /// Moves a fast compound body to the first hit on its path; false when nothing is in the way.
  bool ClampMotion(btRigidBody& body, const btTransform& predicted, btScalar timeStep);

  btAlignedObjectArray<btRigidBody*> plain_;  // bodies left to the library's integration
  // The collision objects that are not static, in the order of the world's list (the order of
  // the AABB updates shapes the broadphase tree); rebuilt after objects come or go.
  btAlignedObjectArray<btCollisionObject*> movable_;
  bool movableDirty_ = true;
  int clampedMotions_ = 0;
};

}  // namespace engine
