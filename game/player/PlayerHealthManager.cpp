/*
 * Tracks the hero's health and energy and pushes each change to the HUD as a ratio of the maximum.
 * Damage runs through GetDamage, which also shakes the camera and handles death. Energy use and
 * regain meet in canRegain and counter: consuming resets both, and Update opens the gate again
 * after the delay.
 */
#include "game/player/PlayerHealthManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/player/CameraShake.h"
#include "game/core/GameManager.h"
#include "game/ui/GameplayUIHandler.h"

namespace game {

using namespace engine;

namespace {

// A maximum of 0 (or less) would give 0 / 0 = NaN on the bars.
float Ratio(float value, float max) { return max > 0 ? value / max : 0.0f; }

}  // namespace

// The bound name GetDamage leads to the one-argument TakeDamage, which passes a null attacker.
void PlayerHealthManager::Reflect(TypeBuilder<PlayerHealthManager>& t) {
  t.field("OnDie", &PlayerHealthManager::OnDie)
      .field("isAlive", &PlayerHealthManager::isAlive)
      .field("maxHealth", &PlayerHealthManager::maxHealth)
      .field("health", &PlayerHealthManager::health)
      .field("hitImpact", &PlayerHealthManager::hitImpact)
      .field("maxEnergy", &PlayerHealthManager::maxEnergy)
      .field("currentEnergy", &PlayerHealthManager::currentEnergy)
      .field("regainAfterSeconds", &PlayerHealthManager::regainAfterSeconds)
      .field("canRegain", &PlayerHealthManager::canRegain)
      .field("counter", &PlayerHealthManager::counter)
      .method("GetDamage", &PlayerHealthManager::TakeDamage)
      .method("ConsumeEnergy", &PlayerHealthManager::ConsumeEnergy)
      .method("RegainEnergy", &PlayerHealthManager::RegainEnergy);
}

void PlayerHealthManager::Start() {
  isAlive = true;
  // Overwrites any health or energy loaded from the scene; the maxima decide the starting values.
  health = maxHealth;
  currentEnergy = maxEnergy;
  gameplayUI = GameplayUIHandler::Instance();
  ShowHealth();
  ShowEnergy();
}

void PlayerHealthManager::ShowHealth() {
  if (GameplayUIHandler* hud = gameplayUI.get()) hud->UpdateHealthBar(Ratio(health, maxHealth));
}

void PlayerHealthManager::ShowEnergy() {
  if (GameplayUIHandler* hud = gameplayUI.get()) hud->UpdateEnergyBar(Ratio(currentEnergy, maxEnergy));
}

void PlayerHealthManager::GetDamage(float _amount, Transform* _attacker) {
  if (!isAlive) return;
  if (health > 0) {
    health -= _amount;
    ShowHealth();
    CameraShake::HeroHit(_amount);
  }
  // Tested outside the block above, so a hero whose health already starts at 0 dies on the first
  // call. With 10 health, a hit of 25 leaves -15 and also ends here.
  if (health <= 0) {
    // Cleared before Restart and OnDie, so damage dealt from inside either returns at the top and
    // death cannot run twice.
    isAlive = false;
    if (GameManager* gm = GameManager::Instance()) {
      gm->Restart();
    } else {
      // Once per hero: death happens only once.
      Log::Warning("PlayerHealthManager: no GameManager in the scene; the level is not restarted");
    }
    OnDie.Invoke();
  }
}

void PlayerHealthManager::Update() {
  if (counter < regainAfterSeconds) counter += Time::deltaTime();
  else canRegain = true;
}

void PlayerHealthManager::ConsumeEnergy(float _amount) {
  if (currentEnergy > 0) {
    currentEnergy -= _amount;
    ShowEnergy();
  } else {
    currentEnergy = 0;
  }
  // Runs even when energy is already empty, so continued use keeps putting off the regain.
  canRegain = false;
  counter = 0;
}

void PlayerHealthManager::RegainEnergy(float _amount) {
  if (!canRegain) return;
  currentEnergy = currentEnergy < maxEnergy ? currentEnergy + _amount : maxEnergy;
  ShowEnergy();
}

}  // namespace game
