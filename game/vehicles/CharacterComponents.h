#pragma once
// The character's own parts that the vehicle entry switches off while the character is seated
// and back on when it is on foot again. Every entry may be empty (a pedestrian has no abilities);
// empty entries are skipped.
//
// The ability, weapon and AI entries are held as plain components: the entry only enables and
// disables them, so it does not depend on their classes.

#include "engine/core/Reflect.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ThirdPersonCharacter;
class ThirdPersonUserControl;
class OtherInputs;

struct CharacterComponents {
  engine::Ref<engine::Rigidbody> myRigidbody;            // made kinematic while seated
  engine::Ref<engine::Collider> myCollider;              // the body's capsule
  engine::Ref<engine::NavMeshObstacle> myNavMeshObstacle;
  engine::Ref<engine::Component> myThirdPersonCharacter;  // the motor (ThirdPersonCharacter)
  engine::Ref<engine::Component> myThirdPersonUserControl;
  engine::Ref<engine::Component> otherInputs;
  engine::Ref<engine::Component> glidingSystem;
  engine::Ref<engine::Component> grapplingSystem;
  engine::Ref<engine::Component> wallCrawlingSystem;
  engine::Ref<engine::Component> weaponManager;
  engine::Ref<engine::Component> ik;
  engine::Ref<engine::Component> meleeCombat;
  engine::Ref<engine::Component> agent;                   // the pedestrian steering (AIAgent)

  static void Reflect(engine::TypeBuilder<CharacterComponents>& t) {
    t.field("myRigidbody", &CharacterComponents::myRigidbody)
        .field("myCollider", &CharacterComponents::myCollider)
        .field("myNavMeshObstacle", &CharacterComponents::myNavMeshObstacle)
        .field("myThirdPersonCharacter", &CharacterComponents::myThirdPersonCharacter)
        .field("myThirdPersonUserControl", &CharacterComponents::myThirdPersonUserControl)
        .field("otherInputs", &CharacterComponents::otherInputs)
        .field("glidingSystem", &CharacterComponents::glidingSystem)
        .field("grapplingSystem", &CharacterComponents::grapplingSystem)
        .field("wallCrawlingSystem", &CharacterComponents::wallCrawlingSystem)
        .field("weaponManager", &CharacterComponents::weaponManager)
        .field("ik", &CharacterComponents::ik)
        .field("meleeCombat", &CharacterComponents::meleeCombat)
        .field("agent", &CharacterComponents::agent);
  }
};

}  // namespace game
