#pragma once
// The hero's action buttons, read every frame: movement (engine axes plus the HUD joystick) asks
// for gliding and steers wall crawling, "Jump" cancels the grapple and the crawl, "Fire1" starts
// the grapple, "Fire2" holds the laser, "Fire3" holds the punch and "Mouse ScrollWheel" switches
// weapons. The last values read are public so the abilities (and the dump) can see them.
//
// The receivers (gliding, grapple, wall crawling, laser, melee, weapon manager) are found on the
// same entity when they exist; until an ability is on the entity its value is only recorded.
// While the hero's health says it is dead, every value is neutral and the weapon is put away.

#include "engine/core/Reflect.h"

namespace game {

class OtherInputs : public engine::Component {
 public:
  bool glide = false;                       // state: any movement input this frame
  bool grapple = false;                     // state: "Fire1" went down this frame
  bool cancleWithJumpButton = false;        // state: "Jump" went down this frame
  engine::Vector3 wallCrawlMove{0, 0, 0};   // state: (horizontal, 0, vertical) of this frame
  float switchWeapon = 0;                   // state: "Mouse ScrollWheel" value of this frame
  bool startLaser = false;                  // state: "Fire2" held
  bool meleeAttack = false;                 // state: "Fire3" held

  static void Reflect(engine::TypeBuilder<OtherInputs>& t);

 protected:
  void Update() override;
};

}  // namespace game
