/*
 * Moves the entity once under a named bone of an animator above it. A failed try leaves parent and
 * flag unchanged, so Attach can be called again.
 */
#include "game/weapons/BoneAttachment.h"

#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"

namespace game {

using namespace engine;

void BoneAttachment::Reflect(TypeBuilder<BoneAttachment>& t) {
  t.field("bone", &BoneAttachment::bone)
      .field("localPosition", &BoneAttachment::localPosition)
      .field("localEulerAngles", &BoneAttachment::localEulerAngles)
      .field("attached", &BoneAttachment::attached);
}

void BoneAttachment::Start() { Attach(); }

bool BoneAttachment::Attach() {
  if (attached) return true;
  Transform* parent = transform().parent();
  // The search starts at the parent, so an animator on this entity itself is not considered.
  Animator* animator = parent != nullptr ? parent->entity().GetComponentInParent<Animator>(true) : nullptr;
  const HumanBodyBones which = HumanBoneFromName(bone);
  Transform* target = animator != nullptr && which != HumanBodyBones::LastBone ? animator->GetBoneTransform(which) : nullptr;
  if (target == nullptr) {
    Log::Warning("BoneAttachment on '" + entity().name + "': no bone '" + bone + "' on the character's animator; stays where it is");
    return false;
  }
  // With false the local scale stays as it was and the bone's scale applies on top; local position
  // and rotation are overwritten next.
  transform().SetParent(target, false);
  transform().SetLocalPosition(localPosition);
  transform().SetLocalEulerAngles(localEulerAngles);
  attached = true;
  return true;
}

}  // namespace game
