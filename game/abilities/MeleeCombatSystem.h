#pragma once
// Punches for the hero and for pedestrians that fight. While the attack input is held and the
// character stands or walks on the ground with bare hands, it fires the animator trigger
// "meleeAttack" at most once every `waitForNextCombo` seconds; the controller chains the punch
// states into a combo. Damage is dealt only when the punch animation reaches its impact event
// (ApplyDamageToTarget with the punch's amount): a punch cut short before that does nothing.
// Without attack input and with the combo wait over it has nothing to do: it leaves the Update
// pass until the next attack input (canAttack then keeps its last value).

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"

namespace game {

class MeleeCombatSystem : public engine::Component {
 public:
  float waitForNextCombo = 0.4f;            // s, minimum time between two punch starts
  float detectionRadius = 0.5f;             // m, radius of the hit sphere in front of the chest
  engine::LayerMask detectableLayers = engine::LayerMask(0u);  // layers the hit sphere touches; default none
  std::vector<engine::AssetRef<engine::AudioClip>> hitSounds;      // played when a punch lands; default none
  std::vector<engine::AssetRef<engine::AudioClip>> airWooshSounds;  // played when it lands on nothing; default none

  static constexpr float kMaxForward = 1.5f;  // "Forward" at and above which the character runs

  /// The attack input of this frame (held).
  void SetMeleeAttackInput(bool _attack);
  /// Starts a punch: sets the animator trigger "meleeAttack".
  void Attack();
  /// The punch animation's impact moment: damages everything damageable in the hit sphere.
  void ApplyDamageToTarget(float _damage);
  /// Plays a random clip of the hit list (`_hit`) or the swoosh list.
  void PlayAudio(bool _hit);

  bool attackInput() const { return attack; }
  engine::AudioSource* combatAudio() const { return audioSource.get(); }
  /// Centre of the hit sphere: 1 m up and 0.4 m ahead of the character's pivot.
  engine::Vector3 HitCentre() const;

  static void Reflect(engine::TypeBuilder<MeleeCombatSystem>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  bool canAttack = false;  // on the ground, bare hands, not running
  bool attack = false;     // attack input of this frame
  float counter = 0;       // s since the last punch start; grows only while below waitForNextCombo
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::AudioSource> audioSource;  // on the "Combat AudioSource" child
};

}  // namespace game
