/*
 * Lists the physics component classes, one RegisterType instantiation apiece, in a single function
 * that keeps no state; a new component class needs both its header and its line here.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/SpringJoint.h"
#include "engine/physics/WheelCollider.h"

namespace engine {
void RegisterPhysicsTypes() {
  RegisterType<Rigidbody>();
  RegisterType<BoxCollider>();
  RegisterType<SphereCollider>();
  RegisterType<CapsuleCollider>();
  RegisterType<MeshCollider>();
  // Registered like the other colliders, though PhysicsWorld::AttachCollider gives it no shape or
  // collision object and only adds it to its body's wheels_.
  RegisterType<WheelCollider>();
  RegisterType<SpringJoint>();
  RegisterType<HingeJoint>();
  RegisterType<CharacterJoint>();
}
}  // namespace engine
