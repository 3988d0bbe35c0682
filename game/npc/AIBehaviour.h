#pragma once
// A pedestrian's attitude towards the player. When created it rolls, once, whether it is
// aggressive and whether an aggressive one carries a gun. Every frame a small state machine over
// the 3-D distance to the player picks the action: a normal pedestrian is calm or flees; an
// aggressive one is calm, runs at the player, or attacks (Insane) with fists within
// `minDistanceForMeleeAttack` and with a gun within `minDistanceForWeaponAttack` when armed. It
// does not move the body: the steering reads `agentCurrentState`. Only outside writes
// (UpdateAgentState, the police, the vehicles) make a pedestrian hostile or calm again.
//
// Far from the player and every detail focus (beyond detailRadius, and beyond twice the gun
// range, so that no attack is decided there) the state machine runs every farDecisionPeriod frames: its choices
// depend only on the distance, not on the time between two runs.

#include "engine/core/Reflect.h"
#include "game/npc/AgentBehaviour.h"
#include "game/npc/AgentState.h"

namespace game {

class MeleeCombatSystem;
class WeaponManager;
class DestroyGameObject;

class AIBehaviour : public engine::Component {
 public:
  int aggressionProbability = 0;  // chance in tenths (0..10) that the pedestrian is aggressive
  int armedProbability = 0;       // chance in tenths (0..10) that an aggressive one is armed
  AgentBehaviour agentBehaviour = AgentBehaviour::Normal;  // rolled when created
  AgentState agentCurrentState = AgentState::Normal;       // current state; written by others too
  engine::Ref<engine::Transform> target;                   // the player, found by the tag "Player"
  float minDistanceForWeaponAttack = 10;  // m, gun range and the distance a chaser stops at
  float minDistanceForMeleeAttack = 1.2f;  // m, punch range
  float detailRadius = 40;      // m from the nearest detail focus within which it decides every frame
  int farDecisionPeriod = 4;    // frames between two decisions of a far pedestrian (1: every frame)

  /// Normal when `_normal`, else Insane.
  void UpdateAgentState(bool _normal);

  // The per-state actions.
  void Normal();
  void RunTowards();
  void MeleeAttack();
  void WeaponAttack();

  /// The creation roll: aggressive with `aggressionProbability`, then armed with
  /// `armedProbability` (handed to the weapon manager, which picks its start weapon at its Start).
  void Roll();

  /// The weapon manager carries a gun besides the bare-hands slot.
  bool armed() const;

  static void Reflect(engine::TypeBuilder<AIBehaviour>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void FindTarget();
  /// Bare hands: slot 0 selected.
  void PutGunAway();

  engine::Ref<MeleeCombatSystem> meleeCombat;
  engine::Ref<WeaponManager> weaponManager;
  engine::Ref<DestroyGameObject> destroyScript;  // fetched for the population, not used here
  bool armedRoll = false;  // the creation roll's armed result, for a weapon manager found later
};

}  // namespace game
