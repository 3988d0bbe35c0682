/*
 * Polls the scene's wanted-level manager every frame and turns its level into two events, with one
 * latch per event so that neither repeats while the level holds.
 */
#include "game/missions/WantedLevelWatch.h"

#include "game/npc/WantedLevelManager.h"

namespace game {

using namespace engine;

void WantedLevelWatch::Reflect(TypeBuilder<WantedLevelWatch>& t) {
  t.field("level", &WantedLevelWatch::level)
      .field("OnLevelReached", &WantedLevelWatch::OnLevelReached)
      .field("OnLevelCleared", &WantedLevelWatch::OnLevelCleared);
}

void WantedLevelWatch::OnEnable() {
  reached_ = false;
  wanted_ = false;
}

void WantedLevelWatch::Update() {
  const WantedLevelManager* manager = WantedLevelManager::Find();
  if (!manager) return;
  const int now = manager->currentWantedLevel;
  if (!reached_ && now >= level) {
    reached_ = true;
    OnLevelReached.Invoke();
  }
  if (now > 0) {
    wanted_ = true;
  } else if (wanted_) {
    // Dropped before the event fires; the next level above 0 sets it again.
    wanted_ = false;
    OnLevelCleared.Invoke();
  }
}

}  // namespace game
