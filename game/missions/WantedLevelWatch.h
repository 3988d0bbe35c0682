#pragma once
// Tells an objective when the player's wanted level reaches a threshold and when it has dropped
// back to 0 (the police lost him). The wanted levels' own events live on the wanted-level manager
// of the scene, which a mission template cannot bind to, so this watches the manager's level.

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace game {

class WantedLevelWatch : public engine::Component {
 public:
  int level = 2;                  // stars at or above which OnLevelReached fires; default 2
  engine::Event OnLevelReached;   // fired once per activation, when the level first is >= level
  engine::Event OnLevelCleared;   // fired when the level drops to 0 after being above 0 while watched

  static void Reflect(engine::TypeBuilder<WantedLevelWatch>& t);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool reached_ = false;  // OnLevelReached has fired since activation
  bool wanted_ = false;   // the level was above 0 at some frame since activation (or the last clear)
};

}  // namespace game
