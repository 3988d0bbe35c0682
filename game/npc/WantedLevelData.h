#pragma once
// One row of the wanted-level table: row i (from 0) describes level i + 1.

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace game {

struct WantedLevelData {
  int level = 0;                         // label for designers; not read
  int killsRequiredToGainThisLevel = 0;  // kills, counted from the last raise, to enter this level
  int numberOfCopVehicles = 0;           // cop cars kept in the scene at this level
  int numberOfCopNpcs = 0;               // cop pedestrians kept in the scene at this level
  int coolDownTime = 0;                  // s without a counted kill before the level drops
  engine::Event OnLevelReached;          // fired when the level is entered from below
  engine::Event OnLevelDropped;          // fired when the level is left downwards

  static void Reflect(engine::TypeBuilder<WantedLevelData>& t) {
    t.field("level", &WantedLevelData::level)
        .field("killsRequiredToGainThisLevel", &WantedLevelData::killsRequiredToGainThisLevel)
        .field("numberOfCopVehicles", &WantedLevelData::numberOfCopVehicles)
        .field("numberOfCopNpcs", &WantedLevelData::numberOfCopNpcs)
        .field("coolDownTime", &WantedLevelData::coolDownTime)
        .field("OnLevelReached", &WantedLevelData::OnLevelReached)
        .field("OnLevelDropped", &WantedLevelData::OnLevelDropped);
  }
};

}  // namespace game
