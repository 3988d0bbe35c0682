#include "game/player/OtherInputs.h"

#include "engine/input/Input.h"
#include "engine/ui/Joystick.h"
#include "game/abilities/GlidingSystem.h"
#include "game/abilities/GrappleSystem.h"
#include "game/abilities/LaserAttack.h"
#include "game/abilities/MeleeCombatSystem.h"
#include "game/abilities/WallCrawlingSystem.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/weapons/WeaponManager.h"

namespace game {

using namespace engine;

void OtherInputs::Reflect(TypeBuilder<OtherInputs>& t) {
  t.field("glide", &OtherInputs::glide)
      .field("grapple", &OtherInputs::grapple)
      .field("cancleWithJumpButton", &OtherInputs::cancleWithJumpButton)
      .field("wallCrawlMove", &OtherInputs::wallCrawlMove)
      .field("switchWeapon", &OtherInputs::switchWeapon)
      .field("startLaser", &OtherInputs::startLaser)
      .field("meleeAttack", &OtherInputs::meleeAttack);
}

void OtherInputs::Update() {
  float jx = 0, jy = 0;
  if (GameplayUIHandler* hud = GameplayUIHandler::Instance())
    if (Joystick* stick = hud->playerJoystick.get()) {
      jx = stick->Horizontal();
      jy = stick->Vertical();
    }
  // Not doubled here: any deflection counts, its size only steers the crawl.
  const float horizontal = Input::GetAxis("Horizontal") + jx;
  const float vertical = Input::GetAxis("Vertical") + jy;

  cancleWithJumpButton = VirtualInput::GetButtonDown("Jump");
  glide = horizontal != 0 || vertical != 0;
  grapple = VirtualInput::GetButtonDown("Fire1");
  wallCrawlMove = {horizontal, 0, vertical};
  startLaser = VirtualInput::GetButton("Fire2");
  meleeAttack = VirtualInput::GetButton("Fire3");
  switchWeapon = VirtualInput::GetAxis("Mouse ScrollWheel");

  // The dead hero does nothing: every receiver gets the neutral value (not the last one it had),
  // and a weapon in hand is put away for good (nothing to restore), so the arms follow the fall.
  WeaponManager* weapons = GetComponent<WeaponManager>();
  if (const PlayerHealthManager* health = GetComponent<PlayerHealthManager>(); health && !health->isAlive) {
    glide = grapple = cancleWithJumpButton = startLaser = meleeAttack = false;
    wallCrawlMove = Vector3::zero;
    switchWeapon = 0;
    if (weapons && (weapons->index != 0 || weapons->holdingWeapon())) {
      weapons->index = 0;
      weapons->DisableAllWeapons();  // with slot 0 selected it remembers no slot to go back to
    }
  }

  // Hand the values to the abilities on this entity through their input setters (one block per
  // receiver, each skipped when the receiver is absent).
  if (GlidingSystem* gliding = GetComponent<GlidingSystem>()) gliding->SetGlideInput(glide);
  if (GrappleSystem* grappling = GetComponent<GrappleSystem>()) grappling->SetGrappleInput(grapple, cancleWithJumpButton);
  if (LaserAttack* laser = GetComponent<LaserAttack>()) laser->SetLaserInput(startLaser);
  if (MeleeCombatSystem* melee = GetComponent<MeleeCombatSystem>()) melee->SetMeleeAttackInput(meleeAttack);
  if (WallCrawlingSystem* crawl = GetComponent<WallCrawlingSystem>())
    crawl->SetCrawlInput(wallCrawlMove, cancleWithJumpButton);
  if (weapons) weapons->SetSwitchInput(switchWeapon);
}

}  // namespace game
