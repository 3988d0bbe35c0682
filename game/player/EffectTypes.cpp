// Aim look-at and movement effects; skid marks; camera shake; the menu's settings and help panels.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/player/CameraShake.h"
#include "game/player/IK.h"
#include "game/player/PlayerEffects.h"
#include "game/ui/HelpPanel.h"
#include "game/ui/SettingsPanel.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

void RegisterEffectTypes() {
  engine::RegisterType<IK>();
  engine::RegisterType<PlayerEffects>();
  engine::RegisterType<Skidmarks>();
  engine::RegisterType<WheelSkidmarks>();
  engine::RegisterType<CameraShake>();
  engine::RegisterType<SettingsPanel>();
  engine::RegisterType<HelpPanel>();
}

}  // namespace game
