#pragma once
// Marks an entity as one bone of a humanoid rig and describes the limb segment it carries, so
// renderers can draw a jointed figure and the physics side can size ragdoll colliders.

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

namespace engine {

template <class T>
class TypeBuilder;

class HumanBone : public Component {
 public:
  HumanBodyBones bone = HumanBodyBones::LastBone;  // which bone this entity is; default none
  Vector3 axis = Vector3::down;                    // local direction of the segment (unit); default down
  float length = 0.1f;                             // segment length along `axis`, metres; default 0.1
  float radius = 0.04f;                            // segment thickness (capsule radius), metres; default 0.04

  static void Reflect(TypeBuilder<HumanBone>& t);
};

}  // namespace engine
