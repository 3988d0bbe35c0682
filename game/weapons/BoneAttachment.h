#pragma once
// Hangs this entity (a weapon holder) under a bone of the character's animated rig. The rig's
// bones are made by the animator when it awakes, so a template cannot place a child under the
// hand itself: at Start this component finds the animator above it, takes the named bone and
// becomes its child at the given local pose, so the held weapon follows the hand's animation.

#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

namespace game {

class BoneAttachment : public engine::Component {
 public:
  std::string bone = "RightHand";                 // humanoid bone name (e.g. "RightHand")
  engine::Vector3 localPosition{0, 0, 0};         // m, position in the bone's frame
  engine::Vector3 localEulerAngles{0, 0, 0};      // degrees, rotation in the bone's frame
  bool attached = false;                          // state: now a child of the bone

  /// Looks the bone up and moves under it; false (logged once) when there is no such bone.
  bool Attach();

  static void Reflect(engine::TypeBuilder<BoneAttachment>& t);

 protected:
  void Start() override;
};

}  // namespace game
