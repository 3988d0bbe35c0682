/*
 * Gives a pedestrian its temperament and then drives its melee and weapon components from the
 * distance to the target. Awake rolls, Start looks again for components it still lacks, and Update
 * runs one step of the state machine, which either performs an action or changes the state for the
 * next step. The actions share two outputs, the melee attack input and the selected weapon slot.
 */
#include "game/npc/AIBehaviour.h"

#include <algorithm>

#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/abilities/MeleeCombatSystem.h"
#include "game/npc/TaggedPlayer.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/weapons/WeaponManager.h"

namespace game {

using namespace engine;


void AIBehaviour::Reflect(TypeBuilder<AIBehaviour>& t) {
  // Before the weapon manager, whose Start reads the armed roll.
  t.order(-10)
      .field("aggressionProbability", &AIBehaviour::aggressionProbability)
      .field("armedProbability", &AIBehaviour::armedProbability)
      .field("agentBehaviour", &AIBehaviour::agentBehaviour)
      .field("agentCurrentState", &AIBehaviour::agentCurrentState)
      .field("target", &AIBehaviour::target)
      .field("minDistanceForWeaponAttack", &AIBehaviour::minDistanceForWeaponAttack)
      .field("minDistanceForMeleeAttack", &AIBehaviour::minDistanceForMeleeAttack)
      .field("detailRadius", &AIBehaviour::detailRadius)
      .field("farDecisionPeriod", &AIBehaviour::farDecisionPeriod)
      .method("UpdateAgentState", &AIBehaviour::UpdateAgentState);
}

// The roll happens at creation so that the weapon manager, which picks its start weapon at its
// own Start, always sees it, whichever of the two components starts first.
void AIBehaviour::Awake() {
  meleeCombat = GetComponent<MeleeCombatSystem>();
  weaponManager = GetComponent<WeaponManager>();
  destroyScript = GetComponent<DestroyGameObject>();
  Roll();
}

// Each draw covers 0 to 9, so a probability of 3 accepts 0, 1 and 2, or 3 in 10; 0 never passes
// and 10 always does. The armed draw is made only for an aggressive result, and clearing armedRoll
// first keeps a repeated roll from inheriting the old one.
void AIBehaviour::Roll() {
  if (!weaponManager) weaponManager = GetComponent<WeaponManager>();
  armedRoll = false;
  if (Random::Range(0, 9) < aggressionProbability) {
    agentBehaviour = AgentBehaviour::Aggressive;
    armedRoll = Random::Range(0, 9) < armedProbability;
  } else {
    agentBehaviour = AgentBehaviour::Normal;
  }
  if (WeaponManager* w = weaponManager.get()) w->setectRandomWeaponOnStart = armedRoll;
}

void AIBehaviour::Start() {
  FindTarget();
  // Components added after this one (in code) are found here, still before their Start.
  if (!meleeCombat) meleeCombat = GetComponent<MeleeCombatSystem>();
  if (!destroyScript) destroyScript = GetComponent<DestroyGameObject>();
  if (!weaponManager) {
    weaponManager = GetComponent<WeaponManager>();
    // Passes on the stored result instead of rolling again, which could change the temperament.
    if (WeaponManager* w = weaponManager.get()) w->setectRandomWeaponOnStart = armedRoll;
  }
}

void AIBehaviour::FindTarget() {
  if (target) return;
  if (Transform* p = TaggedPlayer::FindTransform()) target = p;
}

void AIBehaviour::UpdateAgentState(bool _normal) {
  agentCurrentState = _normal ? AgentState::Normal : AgentState::Insane;
}

bool AIBehaviour::armed() const {
  const WeaponManager* w = weaponManager.get();
  // Slot 0 is bare hands, so a gun needs a second entry.
  return w && w->equippedWeapons.size() >= 2;
}

void AIBehaviour::PutGunAway() {
  if (WeaponManager* w = weaponManager.get()) {
    w->index = 0;
    w->Switch();
  }
}

void AIBehaviour::Normal() {
  if (MeleeCombatSystem* m = meleeCombat.get()) m->SetMeleeAttackInput(false);
  PutGunAway();
}

void AIBehaviour::RunTowards() {
  if (MeleeCombatSystem* m = meleeCombat.get()) m->SetMeleeAttackInput(false);
  PutGunAway();
}

void AIBehaviour::MeleeAttack() {
  if (MeleeCombatSystem* m = meleeCombat.get()) m->SetMeleeAttackInput(true);
  PutGunAway();
}

void AIBehaviour::WeaponAttack() {
  if (MeleeCombatSystem* m = meleeCombat.get()) m->SetMeleeAttackInput(false);
  // Switches only from bare hands, so a gun already out is not selected again on every step.
  if (WeaponManager* w = weaponManager.get(); w && w->index == 0) {
    w->index = 1;
    w->Switch();
  }
}

void AIBehaviour::Update() {
  if (!target) FindTarget();
  Transform* player = target.get();
  if (!player) return;
  const Vector3 here = transform().position();
  const float d = Vector3::Distance(player->position(), here);
  const float W = minDistanceForWeaponAttack;
  const float M = minDistanceForMeleeAttack;
  // With the defaults this is max(40, 20) = 40 m; a gun range of 30 m would raise it to 60 m.
  const float farFrom = std::max(detailRadius, 2 * W);
  if (farDecisionPeriod > 1 && d > farFrom && !DetailFocus::Near(here, farFrom) &&
      !DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), farDecisionPeriod))
    return;

  if (agentBehaviour == AgentBehaviour::Normal) {
    // Returns before the switch, so a Normal pedestrian never attacks, even in the Insane state.
    if (agentCurrentState == AgentState::Normal) Normal();
    else RunTowards();
    return;
  }
  switch (agentCurrentState) {
    case AgentState::Insane:
      if (d < M) MeleeAttack();
      else if (d < W && armed()) WeaponAttack();
      else agentCurrentState = AgentState::RunTowards;
      break;
    case AgentState::RunTowards:
      if (d > W) {
        RunTowards();
      } else if (d < M) {
        agentCurrentState = AgentState::Insane;
      } else if (d < W) {
        // At 5 m with the default ranges, an armed chaser turns Insane and an unarmed one keeps
        // running until it is under 1.2 m. RunTowards still selects slot 0 in this step, so the
        // gun comes out in the next.
        if (armed()) agentCurrentState = AgentState::Insane;
        RunTowards();
      }
      break;
    case AgentState::Normal:
      Normal();
      break;
  }
}

}  // namespace game
