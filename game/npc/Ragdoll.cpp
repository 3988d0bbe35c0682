#include "game/npc/Ragdoll.h"

#include <array>

#include "engine/animation/Animator.h"
#include "engine/core/Entity.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace game {

using namespace engine;
using B = HumanBodyBones;

namespace {

// One bone body, sized for the 1.8 m reference figure of the humanoid rig (each segment runs
// along the bone's local +Y for the trunk and head, −Y for the limbs).
struct BoneBody {
  B bone;
  B parent;          // bone of the body it is jointed to (LastBone: none)
  float massShare;   // of totalMass
  float centreY;     // m along local Y to the capsule centre
  float height;      // m, capsule length including the caps
  float radius;      // m
  float swing1;      // degrees of swing about local X (bending forward and back)
  float swing2;      // degrees of swing about local Z (sideways)
  float twist;       // degrees about the segment
};

constexpr std::array<BoneBody, 11> kBodies{{
    {B::Hips, B::LastBone, 0.19f, 0.02f, 0.34f, 0.13f, 0, 0, 0},
    {B::Chest, B::Hips, 0.24f, 0.15f, 0.44f, 0.14f, 30, 20, 20},
    {B::Head, B::Chest, 0.08f, 0.09f, 0.26f, 0.11f, 40, 25, 40},
    {B::LeftUpperArm, B::Chest, 0.035f, -0.145f, 0.39f, 0.05f, 80, 60, 30},
    {B::RightUpperArm, B::Chest, 0.035f, -0.145f, 0.39f, 0.05f, 80, 60, 30},
    {B::LeftLowerArm, B::LeftUpperArm, 0.025f, -0.17f, 0.43f, 0.045f, 70, 10, 20},
    {B::RightLowerArm, B::RightUpperArm, 0.025f, -0.17f, 0.43f, 0.045f, 70, 10, 20},
    {B::LeftUpperLeg, B::Hips, 0.12f, -0.225f, 0.6f, 0.075f, 60, 30, 20},
    {B::RightUpperLeg, B::Hips, 0.12f, -0.225f, 0.6f, 0.075f, 60, 30, 20},
    {B::LeftLowerLeg, B::LeftUpperLeg, 0.055f, -0.24f, 0.56f, 0.055f, 70, 10, 10},
    {B::RightLowerLeg, B::RightUpperLeg, 0.055f, -0.24f, 0.56f, 0.055f, 70, 10, 10},
}};

}  // namespace

void Ragdoll::Reflect(TypeBuilder<Ragdoll>& t) {
  t.field("totalMass", &Ragdoll::totalMass).field("drag", &Ragdoll::drag).field("angularDrag", &Ragdoll::angularDrag);
}

void Ragdoll::Awake() { Build(); }

void Ragdoll::Start() {
  // The animator may have been added after this component: its bones exist by now.
  if (!built_) Build();
  IgnoreSelfCollisions(true);
}

void Ragdoll::OnDestroy() { IgnoreSelfCollisions(false); }

void Ragdoll::Build() {
  Animator* anim = GetComponent<Animator>();
  if (!anim || !anim->isHuman()) return;
  const float scale = anim->height / HumanoidRig::kReferenceHeight;
  std::array<Rigidbody*, kHumanBoneCount> bodies{};
  for (const BoneBody& b : kBodies) {
    Transform* bone = anim->GetBoneTransform(b.bone);
    if (!bone) return;
    Entity& e = bone->entity();
    Rigidbody* body = e.GetComponent<Rigidbody>();
    if (!body) {
      body = e.AddComponent<Rigidbody>();
      body->mass = totalMass * b.massShare;
      body->drag = drag;
      body->angularDrag = angularDrag;
      body->isKinematic = true;
      // Out of the simulation until the death: a kinematic body would still be carried along
      // by every animated frame.
      body->SetEnabled(false);
      auto* capsule = e.AddComponent<CapsuleCollider>();
      capsule->direction = 1;
      capsule->center = {0, b.centreY * scale, 0};
      capsule->height = b.height * scale;
      capsule->radius = b.radius * scale;
      capsule->SetEnabled(false);
      if (Rigidbody* parent = b.parent == B::LastBone ? nullptr : bodies[static_cast<size_t>(b.parent)]) {
        auto* joint = e.AddComponent<CharacterJoint>();
        joint->connectedBody = parent;
        joint->anchor = Vector3::zero;
        joint->axis = b.centreY >= 0 ? Vector3::up : Vector3::down;
        joint->swingAxis = Vector3::right;
        joint->swing1Limit = b.swing1;
        joint->swing2Limit = b.swing2;
        joint->lowTwistLimit = -b.twist;
        joint->highTwistLimit = b.twist;
      }
    }
    bodies[static_cast<size_t>(b.bone)] = body;
    if (auto* c = e.GetComponent<Collider>()) colliders_.push_back(c);
  }
  // The bodies take their bones' velocities when the character dies: only those bones (and any
  // a template gave a body of its own) need them measured at each pose.
  uint64_t withBody = 0;
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (Transform* bone = anim->GetBoneTransform(static_cast<B>(i)))
      if (bone->entity().GetComponent<Rigidbody>()) withBody |= uint64_t{1} << i;
  anim->SetVelocityBones(withBody);
  built_ = true;
}

void Ragdoll::IgnoreSelfCollisions(bool ignore) {
  if (ignore == ignoring_) return;
  ignoring_ = ignore;
  for (size_t i = 0; i < colliders_.size(); ++i)
    for (size_t j = i + 1; j < colliders_.size(); ++j)
      if (Collider* a = colliders_[i].get())
        if (Collider* b = colliders_[j].get()) Physics::IgnoreCollision(*a, *b, ignore);
}

}  // namespace game
