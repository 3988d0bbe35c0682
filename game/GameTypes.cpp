#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/core/GameManager.h"
#include "game/core/GoAwayAtEscapeKey.h"
#include "game/core/MainMenu.h"
#include "game/core/PlaceAtMarker.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/core/Splash.h"
#include "game/core/internetChecker.h"
#include "game/core/load.h"
#include "game/player/SimpleCharacterInput.h"
#include "game/player/SimpleFollowCamera.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

void RegisterGameTypes() {
  using engine::RegisterType;
  RegisterType<PlayerPrefsManager>();
  RegisterType<GameManager>();
  RegisterType<Splash>();
  RegisterType<internetChecker>();
  RegisterType<load>();
  RegisterType<GoAwayAtEscapeKey>();
  RegisterType<MainMenu>();
  RegisterType<ThirdPersonCharacter>();
  RegisterType<SimpleCharacterInput>();
  RegisterType<SimpleFollowCamera>();
  RegisterType<PlaceAtMarker>();
}

}  // namespace game
