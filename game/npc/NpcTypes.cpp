// Pedestrian health, behaviour and steering; melee combat.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/abilities/MeleeCombatSystem.h"
#include "game/npc/AIAgent.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/NPCHealthManager.h"
#include "game/npc/Ragdoll.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/DestroyGameObject.h"

namespace game {

void RegisterNpcTypes() {
  using engine::RegisterType;
  // The population counts a pedestrian's death lowers.
  RegisterType<AIContoller>();
  RegisterType<DestroyGameObject>();
  RegisterType<NPCHealthManager>();
  RegisterType<Ragdoll>();
  RegisterType<MeleeCombatSystem>();
  RegisterType<AIBehaviour>();
  RegisterType<AIAgent>();
}

}  // namespace game
