#include "engine/physics/SweptDynamicsWorld.h"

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

}  // namespace engine
