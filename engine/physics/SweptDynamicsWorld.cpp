#include "engine/physics/SweptDynamicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

namespace engine {

namespace {

// The closest hit of the swept sphere that this body would really collide with: not itself, not
// a trigger, allowed by the pair filter (layers, ignore lists, body rules) and the dispatcher,
// and only surfaces the motion goes into (not ones it leaves).
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(btCollisionObject* me, const btVector3& from, const btVector3& to, btOverlappingPairCache* pairs,
                btDispatcher* dispatcher, btScalar allowedPenetration)
      : ClosestConvexResultCallback(from, to),
        me_(me),
        pairs_(pairs),
        dispatcher_(dispatcher),
        allowedPenetration_(allowedPenetration) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == me_ || other == nullptr) return false;
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    if (!other->hasContactResponse()) return false;
    if (pairs_->getOverlapFilterCallback() != nullptr && !pairs_->needsBroadphaseCollision(proxy, me_->getBroadphaseHandle()))
      return false;
    return dispatcher_->needsCollision(me_, other) && dispatcher_->needsResponse(me_, other);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    if (result.m_hitCollisionObject == me_ || !result.m_hitCollisionObject->hasContactResponse()) return 1;
    btVector3 normal = result.m_hitNormalLocal;
    if (!normalInWorldSpace) normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
    const btVector3 motion = m_convexToWorld - m_convexFromWorld;
    if (normal.dot(motion) >= -allowedPenetration_) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }

 private:
  btCollisionObject* me_;
  btOverlappingPairCache* pairs_;
  btDispatcher* dispatcher_;
  btScalar allowedPenetration_;
};

}  // namespace

bool SweptDynamicsWorld::ClampMotion(btRigidBody& body, const btTransform& predicted, btScalar timeStep) {
  btBroadphaseProxy* proxy = body.getBroadphaseHandle();
  if (proxy == nullptr) return false;
  SweepCallback sweep(&body, body.getWorldTransform().getOrigin(), predicted.getOrigin(),
                      getBroadphase()->getOverlappingPairCache(), getDispatcher(), getDispatchInfo().m_allowedCcdPenetration);
  sweep.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
  sweep.m_collisionFilterMask = proxy->m_collisionFilterMask;
  btSphereShape sphere(body.getCcdSweptSphereRadius());
  btTransform to = predicted;
  to.setBasis(body.getWorldTransform().getBasis());
  convexSweepTest(&sphere, body.getWorldTransform(), to, sweep);
  if (!sweep.hasHit() || sweep.m_closestHitFraction >= 1) return false;
  btTransform clamped;
  body.setHitFraction(sweep.m_closestHitFraction);
  body.predictIntegratedTransform(timeStep * body.getHitFraction(), clamped);
  body.setHitFraction(0);
  body.proceedToTransform(clamped);
  ++clampedMotions_;
  return true;
}

void SweptDynamicsWorld::integrateTransforms(btScalar timeStep) {
  plain_.resize(0);
  const bool continuous = getDispatchInfo().m_useContinuous;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // Convex shapes get the library's own test; only compounds (and other non-convex shapes)
    // need ours.
    const bool swept = continuous && body->getCcdSquareMotionThreshold() > 0 && body->isActive() &&
                       !body->isStaticOrKinematicObject() && !body->getCollisionShape()->isConvex();
    if (swept) {
      btTransform predicted;
      body->setHitFraction(1);
      body->predictIntegratedTransform(timeStep, predicted);
      const btScalar motion2 = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
      if (motion2 > body->getCcdSquareMotionThreshold() && ClampMotion(*body, predicted, timeStep)) continue;
    }
    plain_.push_back(body);
  }
  // (The library would also apply speculative-contact restitution here; this project never
  // switches that on.)
  if (plain_.size() > 0) integrateTransformsInternal(&plain_[0], plain_.size(), timeStep);
}

namespace {

// The library's island bookkeeping (union-find over the objects that are neither static nor
// kinematic, with static and kinematic objects marked out of every island) over the world's
// list less its static objects. A static object's marks never change, so they are set once,
// when the list is rebuilt; the rest is the library's pass in the same order, so the islands,
// their numbering and everything solved from them are the same.
class MovableIslands : public btSimulationIslandManager {
 public:
  explicit MovableIslands(SweptDynamicsWorld& world) : world_(world) {}

  void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
    const btAlignedObjectArray<btCollisionObject*>& movable = world_.movable();
    int index = 0;
    for (int i = 0; i < movable.size(); ++i) {
      btCollisionObject* object = movable[i];
      if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
      object->setCompanionId(-1);
      object->setHitFraction(btScalar(1));
    }
    initUnionFind(index);
    findUnions(dispatcher, colWorld);
  }

  void storeIslandActivationState(btCollisionWorld*) override {
    const btAlignedObjectArray<btCollisionObject*>& movable = world_.movable();
    int index = 0;
    for (int i = 0; i < movable.size(); ++i) {
      btCollisionObject* object = movable[i];
      if (!object->isStaticOrKinematicObject()) {
        object->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = object->getWorldArrayIndex();
        object->setCompanionId(-1);
        ++index;
      } else {
        object->setIslandTag(-1);
        object->setCompanionId(-2);
      }
    }
  }

 private:
  SweptDynamicsWorld& world_;
};

}  // namespace

SweptDynamicsWorld::SweptDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                       btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // The world owns its island manager and frees it as the library allocates it.
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  void* memory = btAlignedAlloc(sizeof(MovableIslands), 16);
  m_islandManager = new (memory) MovableIslands(*this);
}

const btAlignedObjectArray<btCollisionObject*>& SweptDynamicsWorld::movable() {
  if (movableDirty_) {
    movable_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* object = m_collisionObjects[i];
      if (!object->isStaticObject()) {
        movable_.push_back(object);
        continue;
      }
      // What the islands' pass would write into a static object every step.
      object->setIslandTag(-1);
      object->setCompanionId(-2);
      object->setHitFraction(btScalar(1));
    }
    movableDirty_ = false;
  }
  return movable_;
}

void SweptDynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  movableDirty_ = true;
}

void SweptDynamicsWorld::removeCollisionObject(btCollisionObject* object) {
  btDiscreteDynamicsWorld::removeCollisionObject(object);
  movableDirty_ = true;
}

void SweptDynamicsWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  movableDirty_ = true;
}

void SweptDynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  movableDirty_ = true;
}

void SweptDynamicsWorld::removeRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::removeRigidBody(body);
  movableDirty_ = true;
}

void SweptDynamicsWorld::updateAabbs() {
  BT_PROFILE("updateAabbs");
  const btAlignedObjectArray<btCollisionObject*>& objects = movable();
  // As the library does, less the static objects: asleep, they never pass the activity test.
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* object = objects[i];
    if (getForceUpdateAllAabbs() || object->isActive()) updateSingleAabb(object);
  }
}

void SweptDynamicsWorld::saveKinematicState(btScalar timeStep) {
  BT_PROFILE("saveKinematicState");
  // Every rigid body that is not static is in this list; a body's velocity depends on itself only.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
  }
}

}  // namespace engine
