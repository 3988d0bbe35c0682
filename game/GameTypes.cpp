/*
 * Gathers the registration of all gameplay components into one call. Types whose headers are
 * included here are registered directly; the other groups are reached through functions declared
 * in GameTypes.h, so their class headers are not needed in this file. A component added to one of
 * those groups belongs in the group's own function, while a new group needs both a declaration in
 * the header and a call here.
 */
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
#include "game/missions/Level.h"
#include "game/missions/LevelManager.h"
#include "game/missions/ObjectiveManager.h"
#include "game/player/ButtonEventsAssign.h"
#include "game/player/FixedTouchField.h"
#include "game/player/GameControl.h"
#include "game/player/OtherInputs.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/SimpleCharacterInput.h"
#include "game/player/SimpleFollowCamera.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/RearLookAt.h"
#include "game/vehicles/VehicleCamera.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"
#include "game/traffic/PlaceOnWay.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TripRecorder.h"
#include "game/traffic/VehiclePath.h"
#include "game/traffic/WaysControl.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

void RegisterGameTypes() {
  using engine::RegisterType;
  // The using-declaration above covers only the engine's template; the group functions further
  // down are found in namespace game itself.
  RegisterType<PlayerPrefsManager>();
  RegisterType<GameManager>();
  RegisterType<Splash>();
  RegisterType<internetChecker>();
  // `load`, like `internetChecker` above, is a component class in spite of its lower-case name.
  RegisterType<load>();
  RegisterType<GoAwayAtEscapeKey>();
  RegisterType<MainMenu>();
  RegisterType<LevelManager>();
  RegisterType<Level>();
  RegisterType<ObjectiveManager>();
  RegisterType<ThirdPersonCharacter>();
  RegisterType<SimpleCharacterInput>();
  RegisterType<SimpleFollowCamera>();
  RegisterType<PlaceAtMarker>();
  RegisterType<GameplayUIHandler>();
  RegisterType<GameControl>();
  RegisterType<FixedTouchField>();
  RegisterType<ButtonEventsAssign>();
  RegisterType<ThirdPersonUserControl>();
  RegisterType<OtherInputs>();
  RegisterType<PlayerHealthManager>();
  RegisterType<PlayerCamera>();
  RegisterType<VehicleCamera>();
  RegisterType<RearLookAt>();
  RegisterType<Node>();
  RegisterType<VehiclePath>();
  RegisterType<WaysControl>();
  RegisterType<TrafficLight>();
  RegisterType<AIVehicle>();
  RegisterType<VehicleControl>();
  RegisterType<PlaceOnWay>();
  RegisterType<TripRecorder>();
  // From here on each call registers a whole group. Nothing registers itself at start-up: without
  // its call, a group such as the one in CrawlingTypes.cpp stays unknown to the scene loader.
  RegisterCrawlingTypes();
  RegisterSwingTypes();
  RegisterWeaponTypes();
  RegisterNpcTypes();
  RegisterWantedTypes();
  RegisterEntryTypes();
  RegisterHeliTypes();
  RegisterAdTypes();
  RegisterPopulationTypes();
  RegisterPursuitTypes();
  RegisterPickupTypes();
  RegisterEffectTypes();
  RegisterBikeTypes();
  RegisterVehicleHudTypes();
  RegisterMissionTypes();
}

}  // namespace game
